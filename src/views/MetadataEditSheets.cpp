/*
 * Runs the dialogs that edit a two-part record, a description plus one text, across several
 * storages at once. The base sheet builds the form, the three buttons and the return codes; the
 * two-field sheet moves text between the line edits and the records; three small subclasses bind
 * it to comments, user-defined texts and user-defined URLs through four virtual calls. Setup must
 * run before collecting, because it puts the multiple-values text into differing fields and
 * collecting recognises that same text as "leave alone". Collecting and removing both end by
 * announcing the affected storages.
 */
#include "views/MetadataEditSheets.h"

#include "library/CMediaAsset.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "views/CStringsTable.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A field showing the multiple-values text keeps the storage's own value; any other text replaces it.
CString sFieldValue(const QString& shown, const CString& own)
{
    // The match is on the exact text, so changing a single character of the shown text turns the
    // field into a new value for every storage.
    return (shown == MetadataEditSheet::multipleValuesText()) ? own : CString(shown.toUtf8().constData());
}

} // namespace

// Copies the pointers one by one because the two array types are separate template instantiations,
// although a storage pointer converts to a provider pointer. The result refers to the same objects
// and is valid only as long as they are.
TPtrArray<const CMetadataValueProvider*>
MetadataEditSheet::providersOf(const TPtrArray<CMetadataValueStorage*>& storages)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    for (UInt32 i = 0; i < storages.getCount(); i++)
        providers.add(storages[i]);
    return providers;
}

// Goes through UTF-8, as toCString does in the other direction, so non-ASCII text survives the
// trip from record to field and back.
QString MetadataEditSheet::toQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

CString MetadataEditSheet::toCString(const QString& text)
{
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // while the CString is constructed.
    return CString(text.toUtf8().constData());
}

// The key is read as Latin-1, so keys should stay plain ASCII. Being static, it can be called by
// subclasses while they are still computing the arguments for this base class.
QString MetadataEditSheet::localizedString(const char* key)
{
    return CStringsTable::getString(QStringLiteral("MetadataUIHelper"), QString::fromLatin1(key));
}

// Builds an empty form above the button row; subclasses add their rows in their own constructors,
// which run after this one.
MetadataEditSheet::MetadataEditSheet(UInt32 itemID, const QString& title, QWidget* parent)
    : HYWindow(parent), mMetadataItemID(itemID), mFormLayout(new QFormLayout)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // The form layout was created without a parent; adding it here hands it to the outer layout,
    // which belongs to the sheet.
    layout->addLayout(mFormLayout);
    auto* buttons = new QDialogButtonBox(this);
    mRemoveButton =
        buttons->addButton(localizedString("removeButtonTitle"), QDialogButtonBox::DestructiveRole);
    mCancelButton = buttons->addButton(localizedString("cancelButtonTitle"), QDialogButtonBox::RejectRole);
    mOKButton = buttons->addButton(localizedString("okButtonTitle"), QDialogButtonBox::AcceptRole);
    mRemoveButton->setObjectName("removeButton");
    mCancelButton->setObjectName("cancelButton");
    mOKButton->setObjectName("okButton");
    // Makes Enter in a text field act as OK.
    mOKButton->setDefault(true);
    mOKButton->setAutoDefault(true);
    layout->addWidget(buttons);
    // With a button action set, the sheet does not close itself: the action receives the code and
    // has to end the sheet. Without one, the code becomes the sheet's result. The action is looked
    // up at click time, so it may be set after construction.
    auto send = [this](int code) {
        if (mButtonAction)
            mButtonAction(code);
        else
            done(code);
    };
    // Each button is connected on its own, not through the box's accepted and rejected signals, so
    // that Remove gets a distinct code, 200, next to 1 and 0.
    connect(mOKButton, &QPushButton::clicked, this, [send] { send(1); });
    connect(mCancelButton, &QPushButton::clicked, this, [send] { send(0); });
    connect(mRemoveButton, &QPushButton::clicked, this, [send] { send(200); });
}

QString MetadataEditSheet::multipleValuesText()
{
    return localizedString("multipleValues");
}

void MetadataEditSheet::announceChanges(const TPtrArray<CMetadataValueStorage*>& storages)
{
    CMediaAssetArray::newMediaAssetsOnly(storages).postMediaAssetsUpdated(this);
}

void MetadataEditSheet::reject()
{
    // Escape is the Cancel button, so the helper hears of it like of a click.
    if (mButtonAction)
        mButtonAction(0);
    else
        HYWindow::reject();
}

// The second field's object name and label come from the subclass, since they are all that differs
// in the layout of the three sheets.
MetadataTwoFieldSheet::MetadataTwoFieldSheet(UInt32 itemID, const QString& title,
                                             const QString& secondFieldName, const QString& secondFieldLabel,
                                             QWidget* parent)
    : MetadataEditSheet(itemID, title, parent), mDescriptionTextField(new QLineEdit(this)),
      mSecondTextField(new QLineEdit(this))
{
    mDescriptionTextField->setObjectName("mDescriptionTextField");
    mSecondTextField->setObjectName(secondFieldName);
    mDescriptionTextField->setMinimumWidth(320);
    formLayout()->addRow(localizedString("descriptionLabel"), mDescriptionTextField);
    formLayout()->addRow(secondFieldLabel, mSecondTextField);
    // Tab goes from description to second field to OK, skipping Remove and Cancel on the way.
    setTabOrder(mDescriptionTextField, mSecondTextField);
    setTabOrder(mSecondTextField, okButton());
}

void MetadataTwoFieldSheet::setupUIWithMetadataValueProviders(
    const TPtrArray<CMetadataValueStorage*>& storages)
{
    // The placeholder handed over must be the text sFieldValue compares with later; any other text
    // would be written into the storages as a real value.
    SFields fields = getCommonFields(providersOf(storages), toCString(multipleValuesText()));
    mDescriptionTextField->setText(toQString(fields.mDescription));
    mSecondTextField->setText(toQString(fields.mText));
    mDescriptionTextField->setFocus();
}

// Example: two storages hold the texts "a" and "b" under the description "x". The user changes
// only the description to "y", so the text field still shows the multiple-values text. The
// storages then receive {y, a} and {y, b}. Had the user typed "b" as the text and left "x", only
// the first would be written and announced.
void MetadataTwoFieldSheet::collectUIToMetadataValueStorages(
    const TPtrArray<CMetadataValueStorage*>& storages)
{
    // Each storage gets its own record: a field the user left on the multiple-values text must not
    // overwrite the differing values it stands for. A storage whose fields stay as they are is not
    // written at all: a sheet confirmed untouched neither rewrites a record (its language, its encoding)
    // nor adds an empty one where there was none.
    TPtrArray<CMetadataValueStorage*> changed;
    for (UInt32 i = 0; i < storages.getCount(); i++) {
        SFields own = getFields(*storages[i]);
        SFields fields{sFieldValue(mDescriptionTextField->text(), own.mDescription),
                       sFieldValue(mSecondTextField->text(), own.mText)};
        if ((fields.mDescription == own.mDescription) && (fields.mText == own.mText))
            continue;
        setFields(fields, storages[i]);
        changed.add(storages[i]);
    }
    if (changed.getCount() > 0)
        announceChanges(changed);
}

// Unlike collecting, this does not compare anything first: the whole list is passed on and
// announced.
void MetadataTwoFieldSheet::removeForMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages)
{
    removeValues(storages);
    announceChanges(storages);
}

// The four-character literal is the item ID as a UInt32. The titles are fetched before the base
// class exists, which works only because localizedString is static.
ID3CommentsWindow::ID3CommentsWindow(QWidget* parent)
    : MetadataTwoFieldSheet('COMM', localizedString("commentsTitle"), "mCommentTextField",
                            localizedString("commentLabel"), parent)
{
    setObjectName("ID3CommentsWindow");
}

MetadataTwoFieldSheet::SFields
ID3CommentsWindow::getCommonFields(const TPtrArray<const CMetadataValueProvider*>& providers,
                                   const CString& placeholder) const
{
    // The returned record has to be released here, so its strings are copied into the fields
    // before destroy. The getters of the other two sheets follow the same order.
    SID3TagComments* comments = CID3TagCommentsMetadataItem::getCommonComments(providers, placeholder);
    SFields fields{comments->mDescription, comments->mText};
    SID3TagComments::destroy(comments);
    return fields;
}

MetadataTwoFieldSheet::SFields ID3CommentsWindow::getFields(const CMetadataValueProvider& provider) const
{
    SID3TagComments* comments = CID3TagCommentsMetadataItem::getComments(provider);
    SFields fields{comments->mDescription, comments->mText};
    SID3TagComments::destroy(comments);
    return fields;
}

void ID3CommentsWindow::setFields(const SFields& fields, CMetadataValueStorage* storage) const
{
    // The record is temporary: create fills the pointer, setComments reads it for this one
    // storage, and destroy ends it. One storage at a time is needed because the fields can differ
    // between storages.
    SID3TagComments* comments = nullptr;
    SID3TagComments::create(comments, CString("eng"), fields.mDescription, fields.mText);
    CID3TagCommentsMetadataItem::setComments(*comments, TPtrArray<CMetadataValueStorage*>(storage, false));
    SID3TagComments::destroy(comments);
}

void ID3CommentsWindow::removeValues(const TPtrArray<CMetadataValueStorage*>& storages) const
{
    CID3TagCommentsMetadataItem::removeComments(storages);
}

ID3UserDefinedTextWindow::ID3UserDefinedTextWindow(QWidget* parent)
    : MetadataTwoFieldSheet('TXXX', localizedString("userDefinedTextTitle"), "mTextTextField",
                            localizedString("textLabel"), parent)
{
    setObjectName("ID3UserDefinedTextWindow");
}

MetadataTwoFieldSheet::SFields
ID3UserDefinedTextWindow::getCommonFields(const TPtrArray<const CMetadataValueProvider*>& providers,
                                          const CString& placeholder) const
{
    // The placeholder comes back in whichever of the two fields differs, so one field can show a
    // shared value while the other shows the multiple-values text.
    SID3TagUserDefinedText* text = CID3TagUserDefinedTextMetadataItem::getCommonText(providers, placeholder);
    SFields fields{text->mDescription, text->mText};
    SID3TagUserDefinedText::destroy(text);
    return fields;
}

MetadataTwoFieldSheet::SFields
ID3UserDefinedTextWindow::getFields(const CMetadataValueProvider& provider) const
{
    SID3TagUserDefinedText* text = CID3TagUserDefinedTextMetadataItem::getUserDefinedText(provider);
    SFields fields{text->mDescription, text->mText};
    SID3TagUserDefinedText::destroy(text);
    return fields;
}

void ID3UserDefinedTextWindow::setFields(const SFields& fields, CMetadataValueStorage* storage) const
{
    // This record has no language argument, unlike the comment's; the description and the text are
    // all there is to write.
    SID3TagUserDefinedText* text = nullptr;
    SID3TagUserDefinedText::create(text, fields.mDescription, fields.mText);
    CID3TagUserDefinedTextMetadataItem::setText(*text, TPtrArray<CMetadataValueStorage*>(storage, false));
    SID3TagUserDefinedText::destroy(text);
}

void ID3UserDefinedTextWindow::removeValues(const TPtrArray<CMetadataValueStorage*>& storages) const
{
    CID3TagUserDefinedTextMetadataItem::removeText(storages);
}

ID3UserDefinedURLWindow::ID3UserDefinedURLWindow(QWidget* parent)
    : MetadataTwoFieldSheet('WXXX', localizedString("userDefinedURLTitle"), "mURLTextField",
                            localizedString("urlLabel"), parent)
{
    setObjectName("ID3UserDefinedURLWindow");
}

MetadataTwoFieldSheet::SFields
ID3UserDefinedURLWindow::getCommonFields(const TPtrArray<const CMetadataValueProvider*>& providers,
                                         const CString& placeholder) const
{
    SID3TagUserDefinedURL* url = CID3TagUserDefinedURLMetadataItem::getCommonURL(providers, placeholder);
    // The URL travels in mText, so the two-field sheet can treat it like any other second field;
    // setFields puts it back into the URL's place.
    SFields fields{url->mDescription, url->mURL};
    SID3TagUserDefinedURL::destroy(url);
    return fields;
}

MetadataTwoFieldSheet::SFields
ID3UserDefinedURLWindow::getFields(const CMetadataValueProvider& provider) const
{
    SID3TagUserDefinedURL* url = CID3TagUserDefinedURLMetadataItem::getUserDefinedURL(provider);
    SFields fields{url->mDescription, url->mURL};
    SID3TagUserDefinedURL::destroy(url);
    return fields;
}

// The URL is written as typed, with no check of its form here.
void ID3UserDefinedURLWindow::setFields(const SFields& fields, CMetadataValueStorage* storage) const
{
    SID3TagUserDefinedURL* url = nullptr;
    SID3TagUserDefinedURL::create(url, fields.mDescription, fields.mText);
    CID3TagUserDefinedURLMetadataItem::setURL(*url, TPtrArray<CMetadataValueStorage*>(storage, false));
    SID3TagUserDefinedURL::destroy(url);
}

void ID3UserDefinedURLWindow::removeValues(const TPtrArray<CMetadataValueStorage*>& storages) const
{
    CID3TagUserDefinedURLMetadataItem::removeURL(storages);
}
