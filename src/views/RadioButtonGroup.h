// Up to four separate buttons that behave as one radio group with one target and action: choosing one
// switches the others off and sends the action with the group.
#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <array>

class RadioButtonGroup : public QObject
{
public:
    static constexpr int kButtonCount = 4;

    explicit RadioButtonGroup(QObject* parent = nullptr) : QObject(parent) {}

    // Button 1 to 4 (index 0 to 3); a null button leaves the place empty.
    void setRadioButton(int index, QAbstractButton* button);
    QAbstractButton* radioButton(int index) const;

    // The target's invokable method named action receives the group (as a QObject*).
    void setTarget(QObject* target, const QByteArray& action);

    // Switches the button at the index on and the others off.
    void selectButtonAtIndex(int index);
    // The first button that is on; the last place when none of the first three is.
    int indexOfSelectedButton() const;

private:
    void radioButtonChanged(QAbstractButton* sender);

    QPointer<QObject> mTargetObject;
    QByteArray mAction;
    std::array<QPointer<QAbstractButton>, kButtonCount> mRadioButtons;
};
