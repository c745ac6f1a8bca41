// Records the toolkit's warnings about item editors while it lives. Qt only warns when a view is asked to
// close an editor it no longer holds (the model was reset under it), and goes on: a test that edits in a
// view checks that none came, as the warning is the only trace of an editor lost mid-commit.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <utility>
#include <vector>

class CEditorWarnings
{
public:
    CEditorWarnings() : mPrevious(qInstallMessageHandler(sRecord))
    {
        sPrevious = mPrevious;
        sWarnings = &mWarnings;
    }
    ~CEditorWarnings()
    {
        qInstallMessageHandler(mPrevious);
        sWarnings = nullptr;
        sPrevious = nullptr;
    }
    CEditorWarnings(const CEditorWarnings&) = delete;
    CEditorWarnings& operator=(const CEditorWarnings&) = delete;

    std::vector<std::string> take() { return std::exchange(mWarnings, {}); }

private:
    static void sRecord(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (sWarnings != nullptr && type == QtWarningMsg && message.contains(QLatin1String("Editor")))
            sWarnings->push_back(message.toStdString());
        // Still shown where it would have been, so a failing run's log says what happened around it.
        if (sPrevious != nullptr)
            sPrevious(type, context, message);
    }

    static inline std::vector<std::string>* sWarnings = nullptr;
    static inline QtMessageHandler sPrevious = nullptr;
    QtMessageHandler mPrevious;
    std::vector<std::string> mWarnings;
};
