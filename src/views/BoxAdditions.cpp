/*
 * Passes one enabled flag to a group box's direct child widgets, one after another.
 */
#include "views/BoxAdditions.h"

#include <QGroupBox>

namespace BoxAdditions {

void setEnabled(QGroupBox* box, bool enabled)
{
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
}

} // namespace BoxAdditions
