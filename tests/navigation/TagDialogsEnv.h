#pragma once
// What the smart tag, smart link and tag search tests share: a project host
// over a small fixture project (a character with a colour tag, a place
// without one, tagged texts and a note, a user tag), and clicks on the items
// of the clouds as the user makes them.
#include <QTest>

#include "itemviews/TraitsMultiWnd.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/DocumentLists.h"
#include "navigation/ProjectHost.h"
#include "NavTestEnv.h"

class TagHost : public ProjectHost {
public:
    TagHost()
    {
        ProjectItemArray& a = model.m_Items;
        ProjectItem* chars = a.AddFolder("Characters", 0, "Characters", 6, 1);
        ProjectItem* anna = a.AddDocument(chars, "Anna", 6, "Characters", "Character00001.chr", 6);
        anna->colorTag = 3;
        ProjectItem* places = a.AddFolder("Settings", 0, "Settings", 12, 1);
        a.AddDocument(places, "Berlin", 12, "Settings", "Setting00001.plc", 12);
        ProjectItem* texts = a.AddFolder("Manuscript", 0, "Texts", 2, 1);
        ProjectItem* one = a.AddDocument(texts, "Chapter One", 2, "Texts", "Text00001.txt", 2);
        one->tags = "Anna, Berlin";
        ProjectItem* two = a.AddDocument(one, "Chapter Two", 2, "Texts", "Text00002.txt", 2);
        two->tags = "Berlin";
        two->colorTag = 2;
        ProjectItem* notes = a.AddFolder("Notes", 0, "Notes", 7, 1);
        a.AddDocument(notes, "Loose ends", 7, "Notes", "Note00001.txt", 7);
        model.m_UserTags.AddItem("Mood", TraitsItemList::kUserTagColor, 0, 0, 0);
    }

    ProjectModel* Project() override { return &model; }
    void BuildDocumentTagList(TraitsItemList& list, bool force, int64_t* savedStamp) override
    {
        ::BuildDocumentTagList(model.m_Items, list, force, savedStamp, [] { return 0xE0D7D7u; });
    }
    uint32_t RandomLightColor() override { return ++pale; }
    void RemoveProjectTag(const QString& text, uint32_t colorref) override { model.m_UserTags.RemoveItem(text, colorref); }
    void OpenItemByLinkKey(int32_t linkKey, int callerKind) override { opened.push_back({linkKey, callerKind}); }

    int32_t LinkKeyOf(const QString& title) const
    {
        for (int i = 0; i < model.m_Items.GetSize(); ++i)
            if (model.m_Items.GetAt(i)->title == title)
                return model.m_Items.GetAt(i)->linkKey;
        return 0;
    }

    ProjectModel model;
    uint32_t pale = 0xE0D0D0;   // each "random" pale colour differs from the one before
    std::vector<std::pair<int32_t, int>> opened;
};

// The texts of a list, in order.
inline QStringList textsOf(const TraitsItemList& list)
{
    QStringList out;
    list.AppendTextsTo(out);
    return out;
}

// Lays a cloud out as its next paint would.
template <class Cloud>
void layOut(Cloud* cloud)
{
    if (cloud->width() < 50)
        cloud->resize(600, 200);
    cloud->Layout(cloud->width(), cloud->height());
}

// Clicks an item of a cloud or the tabbed cloud (its tab first) and lets the notification arrive.
inline void clickItem(tw::CTraitsWnd* cloud, int index)
{
    layOut(cloud);
    const QRect r = cloud->List()->items.at(size_t(index)).rect;
    ASSERT_FALSE(r.isEmpty()) << "item " << index << " is not on screen";
    QTest::mouseClick(cloud, Qt::LeftButton, {}, r.center());
    drainEvents();
}

inline int indexOf(const TraitsItemList& list, int kind, const QString& text)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (list.items[size_t(i)].kind == kind && list.items[size_t(i)].text == text)
            return i;
    return -1;
}

inline void clickItem(tw::CTraitsMultiWnd* cloud, int kind, const QString& text)
{
    cloud->SelectTab(kind);
    layOut(cloud);
    const int index = indexOf(*cloud->List(), kind, text);
    ASSERT_GE(index, 0) << text.toStdString() << " is not offered";
    const QRect r = cloud->List()->items[size_t(index)].rect;
    ASSERT_FALSE(r.isEmpty()) << text.toStdString() << " is not on screen";
    QTest::mouseClick(cloud, Qt::LeftButton, {}, r.center());
    drainEvents();
}

// Clicks the add box of a cloud.
inline void clickAddBox(tw::CTraitsWnd* cloud)
{
    layOut(cloud);
    const tw::WRect box = cloud->m_rcAdd;
    ASSERT_GT(box.right, box.left);
    QTest::mouseClick(cloud, Qt::LeftButton, {}, QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    drainEvents();
}
