#include "../WidgetTestSupport.h"

#include "views/KeptHeightHeaderView.h"

#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A tree view with the kept header beside one with Qt's own, over models alike: every change made to both
// must leave the kept header measuring as Qt's measures afresh.
class KeptHeightHeaderViewTests : public uitest::WidgetTest
{
protected:
    struct STwin
    {
        QStandardItemModel mModel{3, 4};
        QTreeView mView;
    };

    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        auto* kept = new KeptHeightHeaderView(Qt::Horizontal);
        kept->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        mKept.mView.setHeader(kept);
        for (STwin* twin : {&mKept, &mPlain}) {
            for (int column = 0; column < 4; column++)
                twin->mModel.setHeaderData(column, Qt::Horizontal, QString("Column %1").arg(column));
            twin->mView.setModel(&twin->mModel);
            twin->mView.resize(400, 200);
            twin->mView.show();
        }
    }

    STwin mKept;
    STwin mPlain;
};

TEST_F(KeptHeightHeaderViewTests, MeasuresAsQtsHeaderAfterEveryChangeOfWhatItShows)
{
    struct SCase
    {
        const char* mName;
        std::function<void(STwin&)> mChange;
    } cases[] = {
        {"a title on two lines", [](STwin& twin) { twin.mModel.setHeaderData(2, Qt::Horizontal, "Two\nlines"); }},
        {"a larger font",
         [](STwin& twin) {
             QFont font = twin.mView.header()->font();
             font.setPointSize(font.pointSize() * 2);
             twin.mView.header()->setFont(font);
         }},
        {"the tall column hidden", [](STwin& twin) { twin.mView.header()->hideSection(2); }},
        {"a column more with three lines",
         [](STwin& twin) {
             twin.mModel.insertColumn(4);
             twin.mModel.setHeaderData(4, Qt::Horizontal, "Three\nlines\nhere");
         }},
        {"the sort indicator shown", [](STwin& twin) { twin.mView.header()->setSortIndicatorShown(true); }},
        {"the tall column shown again", [](STwin& twin) { twin.mView.header()->showSection(2); }},
        {"the model reset", [](STwin& twin) { twin.mModel.setColumnCount(1); }},
        {"wider", [](STwin& twin) { twin.mView.resize(700, 200); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        c.mChange(mKept);
        c.mChange(mPlain);
        // Qt's header measures again only at its next resize; this makes it measure now.
        mPlain.mView.header()->resizeSections(QHeaderView::Interactive);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(mKept.mView.header()->sizeHint(), mPlain.mView.header()->sizeHint());
        // And the view gives it that height.
        EXPECT_EQ(mKept.mView.header()->height(), mPlain.mView.header()->height());
    }
}

} // namespace
