// Reads arbitrary bytes as a project's "Texts/!fileorder.txt" as a save finds
// it: the save reads it to see whether it already holds the texts' order, and
// writes it again when it does not. Whatever it held, after the save it holds
// the order of the project's texts, and the project file is whole. Nothing
// may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "FuzzFiles.h"
#include "FuzzSeeds.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

namespace {

std::string orderOf(const ProjectModel& m)
{
    QStringList lines;
    m.m_Items.CollectTextOrder(lines);
    std::string body = "[NAME], [FILE]\r\n";
    for (const QString& line : lines)
        body += line.toStdString() + "\r\n";
    return body;
}

struct Project {
    QTemporaryDir dir;
    QString path;    // the project file
    QString order;   // its text order
    std::string expected;
};

// A project made once, with two texts besides the first.
const Project& project()
{
    static Project p;
    static const bool made = [] {
        tw::ui::Hooks h;
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDOK); };
        tw::ui::setHooks(h);
        tw::Settings::setFile(p.dir.filePath(QStringLiteral("Writer.ini")));   // never the writer's own
        ProjectModel m;
        if (!m.CreateProject(p.dir.path() + QStringLiteral("/"), QStringLiteral("Mill.korrin")))
            return false;
        m.CreateNewItem(m.GetTypeFolderId(2));
        m.CreateNewItem(m.GetTypeFolderId(2));
        if (!m.Save())
            return false;
        p.path = m.m_FilePath;
        p.order = QFileInfo(p.path).absolutePath() + QStringLiteral("/Texts/!fileorder.txt");
        p.expected = orderOf(m);
        return readFile(p.order) == p.expected;
    }();
    if (!made)
        __builtin_trap();
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Project& p = project();
    static const std::string projectFile = readFile(p.path);
    if (!writeFile(p.order, std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    ProjectModel m;
    m.Open(p.path);
    if (m.IsDamaged() || !m.Save())
        __builtin_trap();
    if (readFile(p.order) != p.expected || readFile(p.path) != projectFile)
        __builtin_trap();
    return 0;
}

// The order as the project writes it, one cut short, and one of other texts.
std::vector<std::string> twFuzzSeeds()
{
    const std::string order = project().expected;
    return {order, order.substr(0, order.size() - 3), "[NAME], [FILE]\r\nChapter 1, Text00009.txt\r\n"};
}
