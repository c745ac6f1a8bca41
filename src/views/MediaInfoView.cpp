/*
 * Builds the read-only value fields that describe a selection of audio or video tracks, and a
 * centred text for cases without values. Constructing a track view lays out its title and form and
 * has the field struct create its line edits. After that setMediaInfos only filters and stores the
 * tracks, while currentMediaInfosUpdated turns them into a list of providers and writes the title
 * and the texts. The registry has to be set before that last call, since without one the fields
 * come out empty.
 */
#include "views/MediaInfoView.h"

#include "library/CMetadataRegistry.h"
#include "views/CStringsTable.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include <string>

namespace {

QLabel* sNewTitle(QWidget* parent)
{
    QLabel* title = new QLabel(parent);
    title->setObjectName("titleTextField");
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

// The stretch at the end takes the spare height, so the rows stay together below the title. The
// form joins the view's layout before it gets any rows, so widgets added to it later become
// children of the view.
QFormLayout* sNewForm(QWidget* view, QLabel* title)
{
    QVBoxLayout* layout = new QVBoxLayout(view);
    layout->addWidget(title);
    QFormLayout* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    layout->addLayout(form);
    layout->addStretch(1);
    return form;
}

// Keeps the input's order and drops elements that are null or not a T, because dynamic_cast gives
// null for both. From an audio, a video and another audio track, T = CAudioTrackMediaInfo yields
// the two audio tracks.
template <class T> TPtrArray<T*> sInfosOfType(const TPtrArray<CMediaInfo*>& mediaInfos)
{
    TPtrArray<T*> infos;
    for (UInt32 i = 0; i < mediaInfos.getCount(); i++)
        if (T* info = dynamic_cast<T*>(mediaInfos[i]))
            infos.add(info);
    return infos;
}

// The cast has to happen here, while the element type is still known: the result travels on as a
// plain CArray, and a base-class pointer may differ in address from the pointer to the whole
// object.
template <class T> TPtrArray<const CMetadataValueProvider*> sProviders(const TPtrArray<T*>& infos)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    for (UInt32 i = 0; i < infos.getCount(); i++)
        providers.add(static_cast<const CMetadataValueProvider*>(infos[i]));
    return providers;
}

} // namespace

QString mediaInfoViewText(const char* key)
{
    return CStringsTable::getString(QStringLiteral("MediaInfosView"), QString::fromUtf8(key));
}

QString mediaInfoCommonValueText(const CMetadataRegistry* registry, UInt32 itemID, const CArray& providers)
{
    const CMetadataItem* item = (registry != nullptr) ? registry->getItem(itemID) : nullptr;
    if (item == nullptr)
        return {};
    return QString::fromStdString(
        CMetadataRegistry::getCommonValueString(*item, providers, false).getUTF8String());
}

QLineEdit* newMediaInfoValueField(const char* objectName, QWidget* parent)
{
    QLineEdit* field = new QLineEdit(parent);
    field->setObjectName(QString::fromUtf8(objectName));
    field->setReadOnly(true);
    field->setFrame(false);
    // Read-only, the field still takes the focus so that a value can be selected and copied.
    field->setFocusPolicy(Qt::StrongFocus);
    // A line edit fills its background with the Base colour, so a transparent one lets the view
    // behind show through.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}

void addMediaInfoFieldRow(QFormLayout* form, const char* labelKey, QLineEdit* field)
{
    QLabel* label = new QLabel(mediaInfoViewText(labelKey));
    label->setBuddy(field);
    form->addRow(label, field);
}

// --- MediaInfoView ---

MediaInfoView::MediaInfoView(QWidget* parent) : QWidget(parent) {}

MediaInfoView::MediaInfoView(const QString& text, QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = new QVBoxLayout(this);
    QLabel* label = new QLabel(text, this);
    label->setObjectName("textField");
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::gray);
    label->setPalette(palette);
    QFont font = label->font();
    // pointSizeF is -1 for a font sized in pixels, and such a font keeps its size. A 10-point font
    // becomes 13 points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    layout->addWidget(label, 1);
}

// Empty because the constructor fixed the text; the controller can still make the same two calls
// on whichever view is installed.
void MediaInfoView::setMediaInfos(const TPtrArray<CMediaInfo*>&) {}

void MediaInfoView::currentMediaInfosUpdated() {}

// --- Track fields ---

void MediaInfoAudioTrackFields::setUp(QWidget* owner, QFormLayout* form)
{
    // Pairs each member's address with a name stem, so that one loop can fill the pointer and
    // derive both names: "bitrate" gives the object name bitrateTextField and the strings key
    // bitrateLabel.
    const std::pair<QLineEdit**, const char*> fields[] = {
        {&mCodecType, "codecType"}, {&mBitDepth, "bitDepth"}, {&mSampleRate, "sampleRate"},
        {&mChannels, "channels"},   {&mBitrate, "bitrate"},   {&mDuration, "duration"},
        {&mPeakValue, "peakValue"}, {&mRMSValue, "rmsValue"},
    };
    for (const auto& [field, name] : fields) {
        *field = newMediaInfoValueField((std::string(name) + "TextField").c_str(), owner);
        addMediaInfoFieldRow(form, (std::string(name) + "Label").c_str(), *field);
    }
}

void MediaInfoAudioTrackFields::update(const CMetadataRegistry* registry, const CArray& providers) const
{
    // setUp must have run before, as the field pointers are used unchecked. The four-character
    // codes are the item IDs looked up in the registry; an ID it does not know leaves its field
    // empty.
    const std::pair<QLineEdit*, UInt32> fields[] = {
        {mCodecType, 'ACdc'}, {mBitDepth, 'ABts'}, {mSampleRate, 'ARte'}, {mChannels, 'AChn'},
        {mBitrate, 'BtRt'},   {mDuration, 'Dura'}, {mPeakValue, 'APek'},  {mRMSValue, 'ARMS'},
    };
    for (const auto& [field, itemID] : fields)
        field->setText(mediaInfoCommonValueText(registry, itemID, providers));
}

void MediaInfoVideoTrackFields::setUp(QWidget* owner, QFormLayout* form)
{
    const std::pair<QLineEdit**, const char*> fields[] = {
        {&mCodecType, "codecType"}, {&mFramerate, "framerate"}, {&mSize, "size"},
        {&mBitrate, "bitrate"},     {&mDuration, "duration"},
    };
    for (const auto& [field, name] : fields) {
        *field = newMediaInfoValueField((std::string(name) + "TextField").c_str(), owner);
        addMediaInfoFieldRow(form, (std::string(name) + "Label").c_str(), *field);
    }
}

void MediaInfoVideoTrackFields::update(const CMetadataRegistry* registry, const CArray& providers) const
{
    const std::pair<QLineEdit*, UInt32> fields[] = {
        {mCodecType, 'VCdc'}, {mFramerate, 'VRte'}, {mSize, 'VSze'}, {mBitrate, 'BtRt'}, {mDuration, 'Dura'},
    };
    for (const auto& [field, itemID] : fields)
        field->setText(mediaInfoCommonValueText(registry, itemID, providers));
}

// --- MediaInfoAudioTracksView ---

MediaInfoAudioTracksView::MediaInfoAudioTracksView(QWidget* parent)
    : MediaInfoView(parent), mTitleTextField(sNewTitle(this))
{
    setObjectName("mediaInfoAudioTracksView");
    // The title is made in the initializer list, so it exists when sNewForm places it above the
    // form.
    mFields.setUp(this, sNewForm(this, mTitleTextField));
}

void MediaInfoAudioTracksView::setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos)
{
    mAudioTrackMediaInfos = sInfosOfType<CAudioTrackMediaInfo>(mediaInfos);
}

void MediaInfoAudioTracksView::currentMediaInfosUpdated()
{
    // The singular is for exactly one track; an empty list takes the plural as well.
    mTitleTextField->setText(
        mediaInfoViewText((mAudioTrackMediaInfos.getCount() == 1) ? "audioTrackTitle" : "audioTracksTitle"));
    mFields.update(mHYMetadataRegistry, sProviders(mAudioTrackMediaInfos));
}

// --- MediaInfoVideoTracksView ---

MediaInfoVideoTracksView::MediaInfoVideoTracksView(QWidget* parent)
    : MediaInfoView(parent), mTitleTextField(sNewTitle(this))
{
    setObjectName("mediaInfoVideoTracksView");
    mFields.setUp(this, sNewForm(this, mTitleTextField));
}

void MediaInfoVideoTracksView::setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos)
{
    mVideoTrackMediaInfos = sInfosOfType<CVideoTrackMediaInfo>(mediaInfos);
}

void MediaInfoVideoTracksView::currentMediaInfosUpdated()
{
    mTitleTextField->setText(
        mediaInfoViewText((mVideoTrackMediaInfos.getCount() == 1) ? "videoTrackTitle" : "videoTracksTitle"));
    mFields.update(mHYMetadataRegistry, sProviders(mVideoTrackMediaInfos));
}
