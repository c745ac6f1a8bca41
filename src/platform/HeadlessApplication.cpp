/*
 * Hides a Qt application object behind a private class, so that the header needs no Qt; the kind
 * decides between the core and the GUI application.
 */
#include "platform/HeadlessApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace platform {

class CHeadlessApplicationObject
{
public:
    CHeadlessApplicationObject(const std::string& name, CHeadlessApplication::Kind kind) : mName(name)
    {
        // Qt keeps the argument count and vector for the application's whole life.
        mArguments[0] = mName.data();
        if (kind == CHeadlessApplication::kKindGraphical) {
            // Qt picks its platform plugin while QGuiApplication is constructed, so this has to
            // come first.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            mApplication = std::make_unique<QGuiApplication>(mArgumentCount, mArguments);
        } else {
            mApplication = std::make_unique<QCoreApplication>(mArgumentCount, mArguments);
        }
    }

private:
    // Declared before mApplication and so destroyed after it, since mArguments points into this
    // text.
    std::string mName;
    int mArgumentCount = 1;
    char* mArguments[2] = {nullptr, nullptr};
    std::unique_ptr<QCoreApplication> mApplication;
};

CHeadlessApplication::CHeadlessApplication(const std::string& name, Kind kind)
    : mObject(std::make_unique<CHeadlessApplicationObject>(name, kind))
{
}

CHeadlessApplication::~CHeadlessApplication() = default;

} // namespace platform
