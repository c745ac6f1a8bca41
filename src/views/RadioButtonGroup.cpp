/*
 * Routes every registered button's click through one handler, which checks that button, unchecks
 * the others and only then sends the action, so the receiver reads the new selection from the
 * group. Selecting by index from code sends no action.
 */
#include "views/RadioButtonGroup.h"

#include "views/MenuAdditions.h"

void RadioButtonGroup::setRadioButton(int index, QAbstractButton* button)
{
    if (index < 0 || index >= kButtonCount)
        return;
    // Also keeps a button set twice in the same place from being connected twice, which would send
    // the action two times per click.
    if (mRadioButtons[index] != nullptr)
        disconnect(mRadioButtons[index], nullptr, this, nullptr);
    mRadioButtons[index] = button;
    if (button == nullptr)
        return;
    // The group decides which button is on: buttons sharing a parent must not switch each other.
    button->setCheckable(true);
    button->setAutoExclusive(false);
    connect(button, &QAbstractButton::clicked, this, [this, button] { radioButtonChanged(button); });
}

QAbstractButton* RadioButtonGroup::radioButton(int index) const
{
    return index >= 0 && index < kButtonCount ? mRadioButtons[index].data() : nullptr;
}

void RadioButtonGroup::setTarget(QObject* target, const QByteArray& action)
{
    mTargetObject = target;
    mAction = action;
}

void RadioButtonGroup::selectButtonAtIndex(int index)
{
    for (int i = 0; i < kButtonCount; ++i)
        if (mRadioButtons[i] != nullptr)
            mRadioButtons[i]->setChecked(i == index);
}

int RadioButtonGroup::indexOfSelectedButton() const
{
    for (int i = 0; i < kButtonCount - 1; ++i)
        if (mRadioButtons[i] != nullptr && mRadioButtons[i]->isChecked())
            return i;
    return kButtonCount - 1;
}

void RadioButtonGroup::radioButtonChanged(QAbstractButton* sender)
{
    int index = kButtonCount - 1;
    for (int i = 0; i < kButtonCount - 1; ++i)
        if (mRadioButtons[i] == sender)
            index = i;
    // A click on the button already on has just toggled it off; this checks it again before the
    // action goes out.
    selectButtonAtIndex(index);
    MenuAdditions::sendAction(mTargetObject, mAction, this);
}
