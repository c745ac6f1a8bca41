// The application's list of open session windows (search and convert) and of running rapid conversions:
// it makes every session window, from a session file or new, hands it the application as its delegate,
// keeps the list in opening order, places a new window so that it does not cover another one, finds the
// window of a session file, and releases a window once it has closed.
//
// A process started only to rapid-convert files ends when its last rapid conversion does; once a session
// window has been made, it stays.
#pragma once

#include "app/AudioConvertWindowController.h"
#include "app/AudioRapidConvertWindowController.h"
#include "app/SearchWindowCommandRules.h"
#include "app/SessionWindowController.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class CFileX;

class SessionWindows : public QObject,
                       public SessionWindowControllerDelegate,
                       public AudioConvertWindowControllerDelegate,
                       public SearchWindowControllerDelegate,
                       public AudioRapidConvertWindowControllerDelegate
{
public:
    // What the list tells the rest of the shell.
    struct SListeners
    {
        // A session window was listed (its menus are set up here), or a plain window.
        std::function<void(SessionWindowController*)> mWindowAdded;
        std::function<void(QWidget*)> mPlainWindowAdded;
        // A listed window has closed for good, or abandoned a close.
        std::function<void(SessionWindowController*)> mWindowClosed;
        std::function<void(SessionWindowController*)> mWindowCancelledClose;
        // A window dropped files on itself: the file action and the convert window it names, if any.
        std::function<void(UInt64 action, const QList<QUrl>& urls, AudioConvertWindowController* window)>
            mReceivedURLs;
        // A rapid conversion was listed, its windows made (their menus are set up here).
        std::function<void(AudioRapidConvertWindowController*)> mRapidConvertWindowAdded;
        // No rapid conversion is left running (told on a later turn of the loop).
        std::function<void()> mLastRapidConvertFinished;
    };

    explicit SessionWindows(QObject* parent = nullptr);
    ~SessionWindows() override;

    void setListeners(SListeners listeners) { mListeners = std::move(listeners); }

    // A new search window, from the session file at the path when one is given. Null when the file could
    // not be read (the error has been presented) or no window could be made.
    QWidget* createSearchWindowControllerWithFileOrNil(const QString& sessionPath);
    // A new convert window, likewise; the error of a session file that can't be read is presented here.
    AudioConvertWindowController* createAudioConvertWindowControllerWithFileOrNil(const QString& sessionPath);
    // Lists a controller made elsewhere and shows its window (the search window's seam makes its own).
    void addSessionWindowController(SessionWindowController* controller);

    // Open windows in the order they were opened; session controllers and plain windows (a window without a
    // session controller) apart.
    const std::vector<SessionWindowController*>& sessionWindowControllers() const { return mControllers; }
    const std::vector<QPointer<QWidget>>& plainWindows() const { return mPlainWindows; }
    bool haveASearchWindowController() const;
    // The window of the session file (same URL), or null.
    SessionWindowController* sessionWindowControllerForSessionFile(const CFileX& file) const;
    // The most recently opened convert window still open, or null.
    AudioConvertWindowController* lastAudioConvertWindowController() const;
    // The controller whose window is the application's active window, or null.
    SessionWindowController* activeSessionWindowController() const;
    // The controller of a window (of a session window or any widget inside one), or null.
    static SessionWindowController* controllerOfWindow(QWidget* widget);

    // Rapid conversions.
    AudioRapidConvertWindowController* newAudioRapidConvertWindowController();
    const std::vector<AudioRapidConvertWindowController*>& rapidConvertWindowControllers() const
    {
        return mRapidConvertControllers;
    }
    bool exitUponCompletionOfRapidConvert() const { return mExitUponCompletionOfRapidConvert; }

    // Presents the error of a session file that could not be read.
    static void presentReadError(ResultCode error);

    // SessionWindowControllerDelegate.
    void sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController* controller) override;
    void sessionWindowControllerClose(SessionWindowController* controller) override;
    void sessionWindowControllerCancelledClose(SessionWindowController* controller) override;
    // AudioConvertWindowControllerDelegate.
    void audioConvertWindowControllerReceivedURLs(AudioConvertWindowController* controller,
                                                  const QList<QUrl>& urls) override;
    bool audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(AudioConvertWindowController* controller,
                                                                     const CMediaAssetArray& assets) override;
    // A search window's drop: imported into the database.
    void searchWindowControllerReceivedURLs(const QList<QUrl>& urls);
    // SearchWindowControllerDelegate.
    void searchWindowControllerReceivedURLs(SearchWindowController* controller,
                                            const QList<QUrl>& urls) override;
    bool searchWindowControllerOpenMediaAssetsInWaveformEditor(SearchWindowController* controller,
                                                               const CMediaAssetArray& assets) override;
    // AudioRapidConvertWindowControllerDelegate.
    void audioRapidConvertWindowControllerFinished(AudioRapidConvertWindowController* controller) override;

private:
    // Lists the window, shows it and clears the exit flag.
    void addAndShow(SessionWindowController* controller);

    std::vector<SessionWindowController*> mControllers;
    std::vector<QPointer<QWidget>> mPlainWindows;
    std::vector<AudioRapidConvertWindowController*> mRapidConvertControllers;
    bool mExitUponCompletionOfRapidConvert = true;
    SListeners mListeners;
};
