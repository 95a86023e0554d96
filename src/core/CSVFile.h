#pragma once
// Comma-separated values, one record per line, for tables exchanged with other
// programs. Fields are separated by ","; a field holding a comma, a double
// quote or a line break is enclosed in double quotes, with inner quotes
// doubled, and a quoted field may span lines when read (a quote that is never
// closed ends its field at the end of its own line).
//
// Files are written as UTF-8 with a byte-order mark and CR LF line ends,
// through a temporary file that replaces the target only when complete.
// Files are read as UTF-8 when they are valid UTF-8, else as Windows-1252.
#include <stdexcept>
#include <string>

#include <QString>
#include <QStringList>

class CCSVFile {
public:
    enum class Mode { Read, Write };

    // A file that cannot be opened, read or saved.
    class FileError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Read: loads the whole file; Write: starts an empty file that Close()
    // (or the destructor) saves. Throws FileError when the file cannot be read.
    CCSVFile(const QString& path, Mode mode);
    // Saves a file opened for writing when Close() was not called (a failure
    // there goes unreported: call Close() to learn about it).
    ~CCSVFile();
    CCSVFile(const CCSVFile&) = delete;
    CCSVFile& operator=(const CCSVFile&) = delete;

    // The next record into fields (replacing what it held). False at the end
    // of the file, leaving fields unchanged. An empty line is an empty record.
    bool ReadRow(QStringList& fields);
    // How far a reader is: the bytes read of all the file's bytes.
    qsizetype ReadPosition() const { return m_pos; }
    qsizetype TextLength() const { return qsizetype(m_bytes.size()); }
    // About how many fields of the file hold something, for sizing what a
    // reader makes ahead: the places where a run of bytes other than comma,
    // line feed and carriage return starts the text or follows a comma or a
    // line feed (a quoted field with commas or line breaks inside counts once
    // for each part).
    qsizetype FilledFieldEstimate() const;
    // Appends one record.
    void WriteRow(const QStringList& fields);
    // Saves a file opened for writing; throws FileError when that fails. Does
    // nothing for a reader or a second time.
    void Close();

    // Parses the first record of text into fields and removes it from text.
    // False, leaving fields unchanged, when text is empty or starts with an
    // empty line (which is removed).
    static bool ParseLine(QStringList& fields, QString& text);
    // The same at a position of a text that stays whole (for long texts taken
    // line by line): pos moves past the record, or past the empty line.
    static bool ParseLineAt(QStringList& fields, QStringView text, qsizetype& pos);
    // The text up to its first "\n", without the carriage returns that end it;
    // text keeps what follows.
    static QString TakeFirstLine(QString& text);
    // One record as written to a file, without the line end.
    static QString FormatRow(const QStringList& fields);

private:
    QString m_path;
    Mode m_mode;
    QString m_text;      // write: what is to be saved
    std::string m_bytes; // read: the file as it is
    bool m_utf8 = true;  // read: the file is UTF-8 (else Windows-1252)
    qsizetype m_pos = 0; // read position in m_bytes
    bool m_closed = false;
};
