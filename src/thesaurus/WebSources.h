#pragma once
// The texts that tie the web page readers to their sources: for each look-up
// mode the start of the request address, what follows the word, and the page
// markers; and the agent texts sent with the requests. They are kept together
// in one readable file ("websources.txt" in the Dictionaries data folders, the
// user's copy first), so that a source whose pages change can be refitted
// without a new program. A mode without an address finds nothing.
//
// The file: "#" starts a comment line; "[name]" starts a section ("agents",
// "mode1" ... "mode8"); "key=value" sets a text of the section. In a value,
// "\n", "\r", "\t" and "\\" stand for a line break, a carriage return, a tab
// and a backslash; everything else is taken byte for byte.
#include <map>
#include <optional>
#include <string>

#include <QString>

// The stored form of a text turned into plain text, byte for byte through a
// substitution table (the identity: the file holds the plain texts).
QString UnscrambleString(const std::string& stored);          // through Windows-1252
std::string UnscrambleStringA(const std::string& stored);

class WebSourceConfig {
public:
    // Reads the file's text. False, with the line and the reason in *error,
    // when a line is neither a comment, a section nor a key with a value; the
    // config then holds nothing.
    bool Parse(const std::string& text, QString* error);
    // Reads a file; false with a reason when it cannot be read or parsed.
    bool Load(const QString& path, QString* error);

    // The stored text of a key of a section ("" when there is none).
    const std::string& Stored(const std::string& section, const std::string& key) const;
    // A page marker made plain (narrow).
    std::string Marker(int mode, const std::string& role) const;
    // The address start and the text after the word, made plain.
    QString Address(int mode) const;
    QString Suffix(int mode) const;
    // The agent texts: "default", "alt1" ... "alt8", "fixed" (modes 2 and 3), "rhymes" (mode 5).
    QString Agent(const std::string& name) const;
    // Whether a mode has a source at all: an address is set up for it.
    bool HasSource(int mode) const;
    // How a mode's answers are read: "" for the page readers and their
    // markers, "json-words" for a word list in JSON (an array of objects with
    // "word", "score", "numSyllables" and "tags").
    std::string Form(int mode) const;
    // A mode's own agent text ("agent" in its section), sent unchanged with
    // every request of the mode; "" when it has none (the shared texts apply).
    QString ModeAgent(int mode) const;
    void Set(const std::string& section, const std::string& key, const std::string& value);
    bool IsEmpty() const { return m_values.empty(); }

private:
    std::map<std::string, std::string> m_values;   // "section.key" -> stored text
};

// The config the look-ups use: the file found in the Dictionaries data folders
// (the user's copy first), read again when that file changes, so that a source
// changed or emptied by the user counts from the next look-up on. A damaged or
// missing file gives no sources, with a warning. A file the disk does not give
// (an I/O error, a read cut short, larger than a config may be) gives no
// sources too, said on screen once until it reads whole, and is read again at
// every look-up until it does.
const WebSourceConfig& ActiveWebSources();
// Tests and tools put a config in its place; the next look-ups use it, and the
// file is not looked at until UseWebSourcesFile().
void SetActiveWebSources(const WebSourceConfig& config);
void UseWebSourcesFile();

// What a command that needs a web source says when none is set up for its
// look-up (or the file that sets them up could not be read), and when every
// request it made failed (offline, refused, timed out).
QString NoWebSourceMessage();
QString WebLookupFailedMessage(const std::string& reason);

// The word as it goes into an address: every blank becomes the blank form
// ("_" or "%20"), every other byte outside the unreserved set of RFC 3986 is
// percent-encoded from the UTF-8 of the Windows-1252 word. No value for a word
// that holds a control character.
std::optional<QString> EncodeWordForAddress(const std::string& word, const QString& blank);
