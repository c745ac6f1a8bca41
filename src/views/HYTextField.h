// A text field that reports editing to procedures rather than to a delegate: the first change after the
// field took the focus begins an edit, every change by the user reports the field's whole text, and Return
// or leaving the field ends the edit. Changes made by the program (setText) report nothing.
#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>

class HYTextField : public QLineEdit
{
public:
    using Proc = std::function<void()>;
    using TextProc = std::function<void(const QString& text)>;

    explicit HYTextField(QWidget* parent = nullptr);

    const Proc& didBeginEditingProc() const { return mDidBeginEditingProc; }
    void setDidBeginEditingProc(Proc proc);
    const TextProc& didChangeProc() const { return mDidChangeProc; }
    void setDidChangeProc(TextProc proc);
    const Proc& didEndEditingProc() const { return mDidEndEditingProc; }
    void setDidEndEditingProc(Proc proc);

private:
    void textDidChange(const QString& text);
    void textDidEndEditing();

    // Procedures are never empty: an absent one is replaced by one that does nothing.
    Proc mDidBeginEditingProc;
    TextProc mDidChangeProc;
    Proc mDidEndEditingProc;
    bool mIsEditing = false;
};
