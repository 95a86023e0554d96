// tvq: writes the text of an EPUB book to a UTF-8 text file.
//
//   tvq -f <book file name> -s <book folder> -d <text folder> -o <text file name>
//
// An empty folder means the current one. The text file is written through a
// temporary file in the same folder and renamed into place, so a failed run
// leaves no half-written file. Exit status 0 on success; otherwise 1 (2 for a
// wrong command line) with a one-line message on standard error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assistants/EpubText.h"

namespace {

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

[[noreturn]] void fail(int code, const std::string& message)
{
    std::fprintf(stderr, "tvq: %s\n", message.c_str());
    std::exit(code);
}

void writeAtomically(const std::string& path, const epub::BookText& text)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : folder) + ".tvq-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        fail(1, "cannot write in \"" + folder + "\": " + std::strerror(errno));
    temp = name.data();
    for (const std::string_view piece : text.pieces()) {
        size_t done = 0;
        while (done < piece.size()) {
            const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                const std::string reason = std::strerror(errno);
                ::close(fd);
                ::unlink(temp.c_str());
                fail(1, "cannot write \"" + path + "\": " + reason);
            }
            done += size_t(n);
        }
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        fail(1, "cannot write \"" + path + "\": " + reason);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        fail(1, "cannot write \"" + path + "\": " + reason);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string file, source, destination, output;
    bool haveFile = false, haveOutput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            fail(2, "missing value after " + option);
        const std::string value = argv[++i];
        if (option == "-f") {
            file = value;
            haveFile = true;
        } else if (option == "-s") {
            source = value;
        } else if (option == "-d") {
            destination = value;
        } else if (option == "-o") {
            output = value;
            haveOutput = true;
        } else {
            fail(2, "unknown option " + option + " (use -f <book> -s <folder> -d <folder> -o <text>)");
        }
    }
    if (!haveFile || file.empty() || !haveOutput || output.empty())
        fail(2, "use -f <book> -s <folder> -d <folder> -o <text>");
    epub::BookText text;
    try {
        text = epub::BookTextPiecesFromFile(joinPath(source, file));
    } catch (const epub::Error& e) {
        fail(1, e.what());
    } catch (const std::bad_alloc&) {
        fail(1, "out of memory");
    }
    if (text.pieces().empty())
        fail(1, "the book holds no text");
    writeAtomically(joinPath(destination, output), text);
    return 0;
}
