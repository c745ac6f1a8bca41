// Entry point of the interface's test executables: one QApplication on Qt's offscreen platform for the whole
// run, so that real widgets are made, shown, driven and grabbed without a display; the main loop of the
// platform layer runs on it. A run that names another platform in BRINDLEWOOD_UI_TEST_PLATFORM (xcb, under
// a virtual X server) gets that one: what depends on the platform, such as its standard keys, is checked
// there too. Playback goes to the null audio device. The resources come from the source tree. Death tests run
// in a freshly started copy of the executable, as in TestMain.cpp.
#include "ScratchHome.h"
#include "ThreadUse.h"
#include "platform/ApplicationBundle.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    bool deathTestChild = false;
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            deathTestChild = true;
        }

    // The home and the user's folders of the run's own, before anything (the toolkit above all) looks for
    // them: a test that saves a setting must not change those of whoever runs the tests.
    std::optional<testenvironment::CScratchHome> home;
    if (!testenvironment::CScratchHome::isMade()) {
        const std::string program = argv[0];
        home.emplace("BRINDLEWOOD_TEST_HOME", program.substr(program.rfind('/') + 1).c_str());
    }

    // Windows are never put on a screen, whatever display the run has, unless the run asks for one.
    const char* platform = std::getenv("BRINDLEWOOD_UI_TEST_PLATFORM");
    ::setenv("QT_QPA_PLATFORM", ((platform != nullptr) && (*platform != '\0')) ? platform : "offscreen", 1);
    // Playback sounds into the null device, which runs in real time on every machine: a machine's own device
    // may be missing, taken or unplugged, and the tests are not to be heard.
    ::setenv("BRINDLEWOOD_AUDIO", "null", 1);
    QApplication application(argc, argv);
    platform::setResourceFolderPath(BRINDLEWOOD_TEST_RESOURCE_FOLDER);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    threaduse::installListener(deathTestChild);
    return RUN_ALL_TESTS();
}
