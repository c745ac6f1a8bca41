// The search field of the search window: a line edit with a button that opens the menu of its recent
// search texts. The menu is built, each time it opens, from a template whose items are told apart by their
// tags: the title of the recents (1000, shown above them while there are any; a separator with this tag
// goes with it), the place of the recent texts (1001, one item per text) and the item that clears them
// (1002). Choosing a recent text puts it in the field and reports it as a search.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;

class HYSearchField : public QLineEdit
{
    Q_OBJECT
public:
    enum : int {
        kRecentsTitleMenuItemTag = 1000,
        kRecentsMenuItemTag = 1001,
        kClearRecentsMenuItemTag = 1002
    };
    // How many texts the field remembers.
    static constexpr int kMaximumRecents = 10;

    explicit HYSearchField(QWidget* parent = nullptr);

    // The template (taken over); its items are copied into the menu each time it opens.
    void setSearchMenuTemplate(QMenu* menuTemplate);
    QMenu* searchMenuTemplate() const { return mSearchMenuTemplate; }

    // Newest first.
    const QStringList& recentSearches() const { return mRecentSearches; }
    void setRecentSearches(const QStringList& texts);
    // The text goes first (moved there when it was already remembered); an empty text is not kept.
    void addRecentSearch(const QString& text);

    // The menu as it opens now, built from the template and the recent texts (a new menu, the caller's).
    QMenu* makeRecentsMenu(QWidget* parent) const;
    // The button that opens the menu.
    QAction* recentsButton() const { return mRecentsButton; }

signals:
    // A recent text was chosen from the menu and is in the field now.
    void recentSearchChosen(const QString& text);

private:
    void showRecentsMenu();

    QPointer<QMenu> mSearchMenuTemplate;
    QStringList mRecentSearches;
    QAction* mRecentsButton;
};
