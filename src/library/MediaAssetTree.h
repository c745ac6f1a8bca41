// Tree upkeep shared by the library tree and the set tree. Each node's private record holds its parent
// (mParent) and its children (mChildren, a TPtrArray of nodes); the caller passes a procedure that gives a
// node's record, since the records are private to each class.
#pragma once

#include "toolbox/CArray.h"

namespace MediaAssetTree {

// Detaches the node from its parent (marking the parent modified) and deletes its children.
template <typename TNode, typename TRecordOf> void destroyNode(TNode* node, TRecordOf recordOf)
{
    auto& record = recordOf(node);
    if (record.mParent != nullptr) {
        recordOf(record.mParent).mChildren.remove(node);
        record.mParent->setModified(true);
    }
    TPtrArray<TNode*> children = record.mChildren;
    record.mChildren.removeAll();
    for (UInt32 i = 0; i < children.getCount(); i++) {
        recordOf(children[i]).mParent = nullptr;
        delete children[i];
    }
}

// After the node's own flag changed: a change marks every ancestor, a clear goes down the subtree only, so a
// sibling's pending change still counts.
template <typename TNode, typename TRecordOf>
void propagateModified(TNode* node, bool modified, TRecordOf recordOf)
{
    auto& record = recordOf(node);
    if (modified) {
        if (record.mParent != nullptr)
            record.mParent->setModified(true);
    } else
        for (UInt32 i = 0; i < record.mChildren.getCount(); i++)
            record.mChildren[i]->setModified(false);
}

} // namespace MediaAssetTree
