/*
 * Keeps a short list of remembered texts and turns it, together with a template menu, into the
 * popup behind the button inside the line edit. The template is only read here: each opening walks
 * its actions and copies them into a fresh menu, so a change of the texts or the template needs no
 * update of an existing menu. Choosing a text fills the field and then emits the signal; putting
 * that text first again is left to addRecentSearch.
 */
#include "views/HYSearchField.h"

#include "views/MenuAdditions.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

HYSearchField::HYSearchField(QWidget* parent) : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    mRecentsButton =
        addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    mRecentsButton->setObjectName(QStringLiteral("recentsButton"));
    connect(mRecentsButton, &QAction::triggered, this, [this] { showRecentsMenu(); });
}

void HYSearchField::setSearchMenuTemplate(QMenu* menuTemplate)
{
    if (mSearchMenuTemplate != nullptr)
        mSearchMenuTemplate->deleteLater();
    mSearchMenuTemplate = menuTemplate;
    // As a child, the template lives no longer than the field. Its window flags are passed again
    // because setParent with a parent alone would reset them and the menu would stop being a
    // popup.
    if (menuTemplate != nullptr)
        menuTemplate->setParent(this, menuTemplate->windowFlags());
}

void HYSearchField::setRecentSearches(const QStringList& texts)
{
    mRecentSearches.clear();
    // A duplicate keeps its first place, and texts beyond the limit are dropped from the end, the
    // oldest ones.
    for (const QString& text : texts)
        if (!text.isEmpty() && !mRecentSearches.contains(text) && (mRecentSearches.size() < kMaximumRecents))
            mRecentSearches.append(text);
}

void HYSearchField::addRecentSearch(const QString& text)
{
    if (text.isEmpty())
        return;
    // Removing before prepending keeps each text unique: [a, b, c] with c added becomes [c, a, b].
    mRecentSearches.removeAll(text);
    mRecentSearches.prepend(text);
    while (mRecentSearches.size() > kMaximumRecents)
        mRecentSearches.removeLast();
}

QMenu* HYSearchField::makeRecentsMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("searchFieldRecentsMenu"));
    if (mSearchMenuTemplate == nullptr)
        return menu;
    const bool hasRecents = !mRecentSearches.isEmpty();
    // The menu may have another parent and outlive the field, so its actions check this guarded
    // pointer before they use it.
    QPointer<HYSearchField> field(const_cast<HYSearchField*>(this));
    for (QAction* item : mSearchMenuTemplate->actions()) {
        const qint64 tag = MenuAdditions::tag(item);
        if (tag == kRecentsMenuItemTag) {
            for (const QString& text : mRecentSearches) {
                QAction* recent = menu->addAction(text);
                MenuAdditions::setTag(recent, kRecentsMenuItemTag);
                connect(recent, &QAction::triggered, menu, [field, text] {
                    if (field == nullptr)
                        return;
                    field->setText(text);
                    emit field->recentSearchChosen(text);
                });
            }
            continue;
        }
        // The title, its separator and the clear item only go with recent texts to show.
        if (!hasRecents && ((tag == kRecentsTitleMenuItemTag) || (tag == kClearRecentsMenuItemTag)))
            continue;
        QAction* copy = item->isSeparator() ? menu->addSeparator() : menu->addAction(item->text());
        MenuAdditions::setTag(copy, tag);
        if (tag == kRecentsTitleMenuItemTag)
            copy->setEnabled(false);
        if (tag == kClearRecentsMenuItemTag)
            connect(copy, &QAction::triggered, menu, [field] {
                if (field != nullptr)
                    field->setRecentSearches({});
            });
    }
    return menu;
}

void HYSearchField::showRecentsMenu()
{
    QMenu* menu = makeRecentsMenu(this);
    // popup returns at once, so the menu frees itself when it closes; otherwise each opening would
    // leave one behind under the field.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(QPoint(0, height())));
}
