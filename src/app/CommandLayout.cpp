/*
 * Holds the toolbars' button lists and the commands' keys as plain data, edits them by toolbar
 * name or command id, and turns both into JSON text for the settings and back. Built-in toolbars
 * have to be added before Load, because reading skips a saved built-in whose defaults are not
 * registered. Defaults are kept apart from the current state: a toolbar copies its default buttons
 * and can be set back to them, while a command's keys come from the defaults until an entry in
 * m_keys replaces them. The reading methods check each stored value and build a complete new list
 * before replacing the current one, so text of the wrong shape changes nothing.
 */
#include "app/CommandLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "platform/Settings.h"

const QString CommandLayout::kSection = QStringLiteral("Workspace");
const QString CommandLayout::kToolbarsKey = QStringLiteral("Toolbars");
const QString CommandLayout::kKeysKey = QStringLiteral("Keys");

namespace {

// A key sequence read from the settings; an empty one when the text is none,
// names a key there is not, or would not read back the same once written.
QKeySequence readKey(const QJsonValue& v)
{
    if (!v.isString())
        return {};
    const QKeySequence k = QKeySequence::fromString(v.toString(), QKeySequence::PortableText);
    // A sequence can hold several chords, so each is checked: one unknown chord rejects the whole
    // sequence.
    for (int i = 0; i < k.count(); ++i)
        if (k[i].key() == Qt::Key_unknown || k[i].toCombined() == 0)
            return {};
    const QString written = k.toString(QKeySequence::PortableText);
    if (written.isEmpty() || QKeySequence::fromString(written, QKeySequence::PortableText) != k)
        return {};
    return k;
}

// QKeySequence::matches is one-sided: Ctrl+K matches the longer "Ctrl+K, Ctrl+C" partially, but
// the longer one does not match Ctrl+K. Asking both ways finds a key that is the beginning of the
// other whichever comes first.
bool overlaps(const QKeySequence& a, const QKeySequence& b)
{
    // An empty sequence counts as the beginning of every other one, so without this test it would
    // clash with all keys.
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.matches(b) != QKeySequence::NoMatch || b.matches(a) != QKeySequence::NoMatch;
}

} // namespace

// --- toolbars ---------------------------------------------------------------------------

void CommandLayout::AddBuiltInToolbar(const QString& name, const QString& title, const QList<int>& defaults)
{
    m_defaults[name] = defaults;
    // Adding a known toolbar again renews its title and defaults but keeps its present buttons.
    if (ToolbarSpec* spec = FindSpec(name)) {
        spec->title = title;
        return;
    }
    ToolbarSpec spec;
    spec.name = name;
    spec.title = title;
    spec.buttons = defaults;
    // Built-in toolbars come first, in the order they were added.
    qsizetype at = 0;
    while (at < m_toolbars.size() && !m_toolbars[at].IsUser())
        ++at;
    m_toolbars.insert(at, spec);
}

// The pointer leads into m_toolbars and holds only until a toolbar is added, deleted or read from
// the settings.
const ToolbarSpec* CommandLayout::Find(const QString& name) const
{
    for (const ToolbarSpec& t : m_toolbars)
        if (t.name == name)
            return &t;
    return nullptr;
}

ToolbarSpec* CommandLayout::FindSpec(const QString& name)
{
    for (ToolbarSpec& t : m_toolbars)
        if (t.name == name)
            return &t;
    return nullptr;
}

int CommandLayout::UserToolbarCount() const
{
    int n = 0;
    for (const ToolbarSpec& t : m_toolbars)
        n += t.IsUser() ? 1 : 0;
    return n;
}

QString CommandLayout::UserToolbarName(int userId)
{
    return QStringLiteral("UserToolbar%1").arg(userId);
}

// Case is ignored, so "Tools" and "tools" count as the same title. exceptName leaves out the
// toolbar being renamed, which may then keep its title or change only its case.
bool CommandLayout::TitleTaken(const QString& title, const QString& exceptName) const
{
    for (const ToolbarSpec& t : m_toolbars)
        if (t.name != exceptName && t.title.compare(title, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString CommandLayout::NextUserToolbarTitle() const
{
    for (int n = 1;; ++n) {
        const QString title = QStringLiteral("Custom %1").arg(n);
        if (!TitleTaken(title, QString()))
            return title;
    }
}

const ToolbarSpec* CommandLayout::NewUserToolbar(const QString& title, QString* error)
{
    QSet<int> used;
    for (const ToolbarSpec& t : m_toolbars)
        used.insert(t.userId);
    int id = 0;
    // The lowest free number is taken, so a deleted toolbar's number, and the name built from it,
    // can come back for a new one.
    for (int candidate = kFirstUserToolbarId; candidate <= kLastUserToolbarId && !id; ++candidate)
        if (!used.contains(candidate))
            id = candidate;
    if (!id) {
        if (error)
            *error = QStringLiteral("There are already %1 toolbars of your own; delete one to make another.")
                         .arg(kMaxUserToolbars);
        return nullptr;
    }
    // A blank title is replaced by the first free "Custom n"; a typed one is trimmed before it is
    // compared and stored.
    const QString shown = title.trimmed().isEmpty() ? NextUserToolbarTitle() : title.trimmed();
    if (TitleTaken(shown, QString())) {
        if (error)
            *error = QStringLiteral("There is already a toolbar called \"%1\".").arg(shown);
        return nullptr;
    }
    ToolbarSpec spec;
    spec.userId = id;
    spec.name = UserToolbarName(id);
    spec.title = shown;
    m_toolbars.append(spec);
    return &m_toolbars.last();
}

bool CommandLayout::RenameUserToolbar(const QString& name, const QString& title, QString* error)
{
    ToolbarSpec* spec = FindSpec(name);
    const QString shown = title.trimmed();
    if (!spec || !spec->IsUser()) {
        if (error)
            *error = QStringLiteral("Only toolbars of your own can be renamed.");
        return false;
    }
    if (shown.isEmpty()) {
        if (error)
            *error = QStringLiteral("Please enter a name for the toolbar.");
        return false;
    }
    if (TitleTaken(shown, name)) {
        if (error)
            *error = QStringLiteral("There is already a toolbar called \"%1\".").arg(shown);
        return false;
    }
    // Only the title changes. The name is built from the number, so whatever refers to the toolbar
    // by name still finds it.
    spec->title = shown;
    return true;
}

bool CommandLayout::DeleteUserToolbar(const QString& name)
{
    for (qsizetype i = 0; i < m_toolbars.size(); ++i)
        if (m_toolbars[i].name == name && m_toolbars[i].IsUser()) {
            m_toolbars.removeAt(i);
            return true;
        }
    return false;
}

bool CommandLayout::ResetToolbar(const QString& name)
{
    ToolbarSpec* spec = FindSpec(name);
    if (!spec || spec->IsUser() || !m_defaults.contains(name))
        return false;
    spec->buttons = m_defaults.value(name);
    return true;
}

// The order of the buttons counts: the same commands in another order are not the default.
bool CommandLayout::IsDefault(const QString& name) const
{
    const ToolbarSpec* spec = Find(name);
    return spec && !spec->IsUser() && spec->buttons == m_defaults.value(name);
}

// --- buttons ----------------------------------------------------------------------------

bool CommandLayout::InsertButton(const QString& toolbar, int index, int commandId)
{
    ToolbarSpec* spec = FindSpec(toolbar);
    if (!spec || commandId < 0)
        return false;
    QList<int>& b = spec->buttons;
    // Any index outside the list, such as -1, means the end.
    if (index < 0 || index > b.size())
        index = int(b.size());
    // A command other than 0 is on a toolbar once, so inserting it again moves it. The index
    // counts the buttons before the removal and drops by one when the old place lay before it: in
    // 5, 7, 9, inserting 5 at 3 removes it, turns 3 into 2 and gives 7, 9, 5. The id 0 may repeat.
    if (commandId != 0) {
        const qsizetype old = b.indexOf(commandId);
        if (old >= 0) {
            b.removeAt(old);
            if (old < index)
                --index;
        }
    }
    // Tested after the removal above, so a full toolbar still lets its own buttons be moved.
    if (b.size() >= kMaxButtons)
        return false;
    b.insert(index, commandId);
    return true;
}

bool CommandLayout::RemoveButton(const QString& toolbar, int index)
{
    ToolbarSpec* spec = FindSpec(toolbar);
    if (!spec || index < 0 || index >= spec->buttons.size())
        return false;
    spec->buttons.removeAt(index);
    return true;
}

bool CommandLayout::MoveButton(const QString& from, int fromIndex, const QString& to, int toIndex, bool copy)
{
    const ToolbarSpec* source = Find(from);
    if (!source || !Find(to) || fromIndex < 0 || fromIndex >= source->buttons.size())
        return false;
    // The id is read before any change, since the removal below shifts the list that source points
    // into.
    const int id = source->buttons[fromIndex];
    if (from == to) {
        if (copy && id != 0)
            return false;   // a command shows once on a toolbar
        if (!copy) {
            RemoveButton(from, fromIndex);
            // toIndex is the gap as seen before the removal. In 1, 2, 3, 4, moving index 0 to 3
            // leaves 2, 3, 4, turns 3 into 2 and gives 2, 3, 1, 4. A toIndex of -1 is left alone
            // and still means the end.
            if (toIndex > fromIndex)
                --toIndex;
        }
        return InsertButton(to, toIndex, id);
    }
    // The target gets the button before the source loses it, so a full target refuses the move
    // without the button being lost.
    if (!InsertButton(to, toIndex, id))
        return false;
    if (!copy)
        RemoveButton(from, fromIndex);
    return true;
}

// --- keys -------------------------------------------------------------------------------

void CommandLayout::SetDefaultKeys(int commandId, const QList<QKeySequence>& keys)
{
    m_defaultKeys[commandId] = keys;
}

// An entry in m_keys replaces the defaults entirely, also when its list is empty: the command then
// has no key.
QList<QKeySequence> CommandLayout::Keys(int commandId) const
{
    const auto it = m_keys.find(commandId);
    return it != m_keys.end() ? it.value() : m_defaultKeys.value(commandId);
}

void CommandLayout::SetKeys(int commandId, const QList<QKeySequence>& keys)
{
    QList<QKeySequence> kept;
    for (const QKeySequence& k : keys)
        if (!k.isEmpty() && !kept.contains(k))
            kept.append(k);
    // Keys equal to the defaults, in the same order, need no entry. With Ctrl+S as default,
    // setting no keys stores an empty list, and setting Ctrl+S again removes the entry, after
    // which the command follows its defaults.
    if (kept == m_defaultKeys.value(commandId))
        m_keys.remove(commandId);
    else
        m_keys[commandId] = kept;
}

// Returns the first owner in list order with an overlapping key, so the beginning of a longer
// sequence counts as taken too. An owner or asker with an empty context is compared with every
// context; two different non-empty ones never clash.
std::optional<KeyOwner> CommandLayout::TakenBy(const QList<KeyOwner>& owners, const QKeySequence& key,
                                               const QString& context, int exceptId)
{
    for (const KeyOwner& o : owners) {
        // Both id and context must agree for an owner to be passed over: the same id in another
        // context is still compared.
        if (o.id == exceptId && o.context == context)
            continue;
        if (!o.context.isEmpty() && !context.isEmpty() && o.context != context)
            continue;   // two views are never active at once
        for (const QKeySequence& k : o.keys)
            if (overlaps(k, key))
                return o;
    }
    return std::nullopt;
}

QList<KeyClash> CommandLayout::ResolveDocumentClashes(const QList<KeyOwner>& documentKeys)
{
    QList<KeyClash> taken;
    // The ids are copied first because SetKeys below can change or remove entries of m_keys during
    // the walk.
    const QList<int> ids = m_keys.keys();
    for (int id : ids) {
        QList<QKeySequence> kept;
        for (const QKeySequence& key : m_keys.value(id)) {
            // Only keys stored in m_keys are tested, not defaults. If a command holds Ctrl+B and
            // F9 and a view's command has Ctrl+B, the clash is reported and F9 is kept.
            if (const auto owner = TakenBy(documentKeys, key, QString(), id); owner && !owner->context.isEmpty())
                taken.append({id, key, *owner});
            else
                kept.append(key);
        }
        if (kept.size() != m_keys.value(id).size())
            SetKeys(id, kept);   // none left: the command has no key (its default is not brought back)
    }
    return taken;
}

// --- settings ---------------------------------------------------------------------------

QString CommandLayout::ToolbarsText() const
{
    QJsonArray bars;
    for (const ToolbarSpec& t : m_toolbars) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), t.name);
        // Titles are written for user toolbars only; a built-in one takes its title from
        // AddBuiltInToolbar.
        if (t.IsUser()) {
            o.insert(QStringLiteral("user"), t.userId);
            o.insert(QStringLiteral("title"), t.title);
        }
        QJsonArray buttons;
        for (int id : t.buttons)
            buttons.append(id);
        o.insert(QStringLiteral("buttons"), buttons);
        bars.append(o);
    }
    return QString::fromUtf8(QJsonDocument(bars).toJson(QJsonDocument::Compact));
}

QString CommandLayout::KeysText() const
{
    QJsonObject keys;
    // A command without keys is written as an empty array, which ReadKeys needs to tell "no keys"
    // from "use the defaults".
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        QJsonArray list;
        for (const QKeySequence& k : it.value())
            list.append(k.toString(QKeySequence::PortableText));
        keys.insert(QString::number(it.key()), list);
    }
    return QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact));
}

bool CommandLayout::ReadToolbars(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return false;
    QList<ToolbarSpec> users;
    QMap<QString, QList<int>> builtIn;
    QSet<int> userIds;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        const QJsonArray list = o.value(QStringLiteral("buttons")).toArray();
        QList<int> buttons;
        for (const QJsonValue& b : list) {
            if (buttons.size() >= kMaxButtons)
                break;
            const double d = b.toDouble(-1);
            // Text and other non-numbers arrive as -1 and fail the first test, and the range is
            // tested before the cast to int, which would be undefined for larger values. Fractions
            // and repeated commands are dropped, but 0 may repeat: 5, 2.5, "x", 0, 5, 0 becomes 5,
            // 0, 0.
            if (d >= 0 && d <= 0x7FFFFFFF && d == double(int(d)) && (int(d) == 0 || !buttons.contains(int(d))))
                buttons.append(int(d));
        }
        const int userId = o.value(QStringLiteral("user")).toInt(0);
        if (userId == 0) {
            const QString name = o.value(QStringLiteral("name")).toString();
            // A built-in toolbar that is not registered is skipped; if a name is saved twice, the
            // later entry counts.
            if (m_defaults.contains(name))
                builtIn[name] = buttons;
            continue;
        }
        // For user toolbars the first entry with a number wins, and numbers outside the range are
        // skipped.
        if (userId < kFirstUserToolbarId || userId > kLastUserToolbarId || userIds.contains(userId))
            continue;
        ToolbarSpec spec;
        spec.userId = userId;
        // The name comes from the number, not from the saved text, so the two cannot disagree.
        spec.name = UserToolbarName(userId);
        spec.title = o.value(QStringLiteral("title")).toString().trimmed().left(100);
        if (spec.title.isEmpty())
            spec.title = QStringLiteral("Custom %1").arg(userId - kFirstUserToolbarId + 1);
        spec.buttons = buttons;
        userIds.insert(userId);
        users.append(spec);
    }
    QList<ToolbarSpec> result;
    // Built-in toolbars keep their present order, and one absent from the text keeps its present
    // buttons. The user toolbars are replaced as a whole by the saved ones.
    for (const ToolbarSpec& t : m_toolbars) {
        if (t.IsUser())
            continue;
        ToolbarSpec copy = t;
        if (builtIn.contains(t.name))
            copy.buttons = builtIn.value(t.name);
        result.append(copy);
    }
    result.append(users);
    m_toolbars = result;
    // Two saved toolbars of the same title keep apart by their number.
    for (ToolbarSpec& t : m_toolbars)
        if (t.IsUser() && TitleTaken(t.title, t.name))
            t.title += QStringLiteral(" (%1)").arg(t.userId - kFirstUserToolbarId + 1);
    return true;
}

bool CommandLayout::ReadKeys(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    QMap<int, QList<QKeySequence>> keys;
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        if (!ok || id <= 0 || !it.value().isArray())
            continue;
        QList<QKeySequence> list;
        for (const QJsonValue& v : it.value().toArray()) {
            const QKeySequence k = readKey(v);
            // Unreadable keys come back empty from readKey and are left out, as are repeats and
            // anything beyond eight keys.
            if (!k.isEmpty() && !list.contains(k) && list.size() < 8)
                list.append(k);
        }
        keys[id] = list;   // an empty list: the user took every key away
    }
    // The entries are replaced as a whole, so a command the text does not mention goes back to its
    // defaults.
    m_keys = keys;
    return true;
}

void CommandLayout::Load()
{
    const QString bars = m_shown.getString(kSection, kToolbarsKey);
    // With nothing stored, or text the reader refuses, the layout stays as it was set up before.
    if (!bars.isEmpty())
        ReadToolbars(bars);
    const QString keys = m_shown.getString(kSection, kKeysKey);
    if (!keys.isEmpty())
        ReadKeys(keys);
    // What the windows show is what a later Save compares with: a part the
    // writer leaves as it is keeps what the settings hold (also when they
    // could not be read and the built-in layout stood in for them).
    m_shown.Showed(kSection, kToolbarsKey, ToolbarsText());
    m_shown.Showed(kSection, kKeysKey, KeysText());
}

bool CommandLayout::Save()
{
    // The toolbars and the keys are one layout, stored in one save.
    tw::SettingsGroup layout;
    m_shown.setString(kSection, kToolbarsKey, ToolbarsText());
    m_shown.setString(kSection, kKeysKey, KeysText());
    return layout.store();
}
