/*
 * Drag payloads are built from real assets and then read back to see which addresses still lead to
 * an object. One test deletes an asset between the two steps and also asks for the wrong kind; the
 * other swaps or damages parts of a good payload and expects it to be refused. The tests keep
 * apart a refused payload, which gives no value, and an accepted one that resolves to an empty
 * list.
 */
#include "views/InProcessDragData.h"

#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

TEST(InProcessDragData, LiveAssetsResolveInPayloadOrderAndDeletedOnesAreLeftOut)
{
    auto library = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
    CMediaAsset* first = new CMediaAsset(*library);
    CMediaAsset* second = new CMediaAsset(*library);
    // An asset outside any library can be deleted on its own.
    CMediaAsset* gone = new CMediaAsset(CMultiFileMediaInfo());
    const QByteArray data = InProcessDragData::encode({second, gone, first});
    // Deleted after the encoding, so the payload still carries its address and the lookup has to
    // notice that the object is gone.
    delete gone;

    auto assets = InProcessDragData::resolve<CMediaAsset>(data, LiveObjects::Kind::kMediaAsset);
    ASSERT_TRUE(assets.has_value());
    EXPECT_EQ(*assets, (std::vector<CMediaAsset*>{second, first}));
    // An asset's address is no set.
    auto sets = InProcessDragData::resolve<CMediaAssetSet>(data, LiveObjects::Kind::kMediaAssetSet);
    // The payload is well formed and from this run, so there is a value; it is empty because no
    // address is of the kind asked for.
    ASSERT_TRUE(sets.has_value());
    EXPECT_TRUE(sets->empty());
}

TEST(InProcessDragData, ForeignAndDamagedPayloadsAreRefused)
{
    auto library = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
    CMediaAsset* asset = new CMediaAsset(*library);
    const QByteArray good = InProcessDragData::encode({asset});
    const QList<QByteArray> fields = good.split(' ');
    const QByteArray pid = fields[0];
    const QByteArray token = fields[1];
    const QByteArray address = fields[2];
    const QByteArray otherPid = QByteArray::number(QCoreApplication::applicationPid() + 1, 16);
    // Differs from the real token whatever that is: "1" becomes "2", and everything else becomes
    // "1".
    const QByteArray otherToken = token == "1" ? "2" : "1";

    const struct
    {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"another process", otherPid + ' ' + token + ' ' + address},
        {"another run", pid + ' ' + otherToken + ' ' + address},
        {"empty", ""},
        {"pid only", pid},
        {"not hexadecimal", pid + ' ' + token + " zz"},
        {"address too long", pid + ' ' + token + " 11112222333344445"},
        {"empty field", pid + ' ' + token + "  " + address},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(InProcessDragData::decodeAddresses(c.data).has_value()) << c.name;

    auto own = InProcessDragData::resolve<CMediaAsset>(good, LiveObjects::Kind::kMediaAsset);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(*own, std::vector<CMediaAsset*>{asset});
}
