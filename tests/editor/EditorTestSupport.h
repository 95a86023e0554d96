#pragma once
// Shared pieces of the manuscript editor tests: a recording main frame (the
// editor host), a project with one text item, and a view opened on a file.
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "controls/WaitUntil.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/EditorHost.h"
#include "items/TraitsItemList.h"
#include "navigation/ProjectHost.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"
#include "support/TestSupport.h"

#include <Qsci/qsciscintillabase.h>

namespace edtest {

using S = QsciScintillaBase;

struct Lookup {
    QString word;
    std::string context;
    bool forced = false;
    friend bool operator==(const Lookup&, const Lookup&) = default;
};

// Installs itself as the editor's main frame (the project host and the
// look-up queue) for its lifetime.
class RecordingHost : public ProjectHost {
public:
    RecordingHost() : m_scope(this)
    {
        m_saved = editorHost();
        EditorHost h;
        h.requestThesaurusLookup = [this](const QString& w, const std::string& c, bool f) {
            lookups.push_back({w, c, f});
        };
        editorHost() = h;
    }
    ~RecordingHost() override { editorHost() = m_saved; }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    ProjectModel* Project() override { return project; }
    void BuildDocumentTagList(TraitsItemList& list, bool force, int64_t* stamp) override
    {
        ++builds;
        if (!force && stamp && *stamp == linkStamp)
            return;
        for (const TraitsItem& it : links.items)
            list.AppendItem(&it);
        if (stamp)
            *stamp = linkStamp;
    }

    ProjectModel* project = nullptr;
    std::vector<Lookup> lookups;
    TraitsItemList links;
    int64_t linkStamp = 1;
    int builds = 0;

private:
    ScopedProjectHost m_scope;
    EditorHost m_saved;
};

// A view closed the way the shell closes its tab: the document is asked to
// save first (the view saves nothing while it is destroyed).
struct CloseLikeTheShell {
    void operator()(CQuorvelWriterView* view) const
    {
        if (view)
            view->SaveBeforeClose();
        delete view;
    }
};
using OpenView = std::unique_ptr<CQuorvelWriterView, CloseLikeTheShell>;

// Answers the save dialog with one path and records what it offered.
class SaveDialogAnswer {
public:
    explicit SaveDialogAnswer(QString answer) : m_answer(std::move(answer))
    {
        tw::ui::Hooks h = tw::ui::hooks();
        m_old = h;
        h.fileDialog = [this](const tw::ui::FileDialogRequest& r) {
            offered.push_back(r.directory);
            captions.push_back(r.caption);
            suffixes.push_back(r.defaultSuffix);
            return m_answer.isEmpty() ? QStringList() : QStringList{m_answer};
        };
        tw::ui::setHooks(h);
    }
    ~SaveDialogAnswer() { tw::ui::setHooks(m_old); }
    QStringList offered;
    QStringList captions;
    QStringList suffixes;

private:
    QString m_answer;
    tw::ui::Hooks m_old;
};

// Records the beeps.
class BeepRecorder {
public:
    BeepRecorder()
    {
        tw::ui::Hooks h = tw::ui::hooks();
        m_old = h;
        h.beep = [this](unsigned) { ++beeps; };
        tw::ui::setHooks(h);
    }
    ~BeepRecorder() { tw::ui::setHooks(m_old); }
    int beeps = 0;

private:
    tw::ui::Hooks m_old;
};

inline long sci(CQuorvelWriterView& v, unsigned m, unsigned long w = 0, long l = 0)
{
    return v.Sci(m, w, l);
}

inline void select(CQuorvelWriterView& v, int from, int to)
{
    v.Sci(S::SCI_SETSEL, static_cast<unsigned long>(from), to);
}

struct Marker {
    int start, end, kind;
    friend bool operator==(const Marker&, const Marker&) = default;
};

inline std::vector<Marker> markers(CQuorvelWriterView& v)
{
    std::vector<int32_t> s, e, k;
    for (int kind = 10; kind <= 14; ++kind)
        v.CollectMarkers(kind, s, e, k);
    std::vector<Marker> out;
    for (size_t i = 0; i < s.size(); ++i)
        out.push_back({s[i], e[i], k[i]});
    return out;
}

inline std::vector<int32_t> bookmarks(CQuorvelWriterView& v)
{
    std::vector<int32_t> lines;
    v.CollectBookmarks(lines);
    return lines;
}

inline std::string text(CQuorvelWriterView& v)
{
    return std::string(v.TextBytes());
}

// Runs the event loop until the view's whole-text highlighting has reached the end.
inline bool highlighted(CQuorvelWriterView& v)
{
    return controls_test::waitUntil([&] { return !v.IsHighlighting(); });
}

} // namespace edtest

inline std::ostream& operator<<(std::ostream& os, const edtest::Marker& m)
{
    return os << "(" << m.start << ", " << m.end << ", " << m.kind << ")";
}
