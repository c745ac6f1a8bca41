#include "views/HYTextField.h"

#include <utility>

HYTextField::HYTextField(QWidget* parent)
    : QLineEdit(parent), mDidBeginEditingProc([] {}), mDidChangeProc([](const QString&) {}),
      mDidEndEditingProc([] {})
{
    // textEdited is the user's change only, with the whole text after it.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { textDidChange(text); });
    connect(this, &QLineEdit::editingFinished, this, [this] { textDidEndEditing(); });
}

void HYTextField::setDidBeginEditingProc(Proc proc)
{
    mDidBeginEditingProc = proc ? std::move(proc) : Proc([] {});
}

void HYTextField::setDidChangeProc(TextProc proc)
{
    mDidChangeProc = proc ? std::move(proc) : TextProc([](const QString&) {});
}

void HYTextField::setDidEndEditingProc(Proc proc)
{
    mDidEndEditingProc = proc ? std::move(proc) : Proc([] {});
}

void HYTextField::textDidChange(const QString& text)
{
    if (!mIsEditing) {
        mIsEditing = true;
        // A copy: the procedure may replace itself.
        Proc begin = mDidBeginEditingProc;
        begin();
    }
    TextProc change = mDidChangeProc;
    change(text);
}

void HYTextField::textDidEndEditing()
{
    // Return and the loss of focus both finish an edit; only an edit that began ends.
    if (!mIsEditing)
        return;
    mIsEditing = false;
    Proc end = mDidEndEditingProc;
    end();
}
