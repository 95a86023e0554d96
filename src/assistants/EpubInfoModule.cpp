// The module of EpubInfo.h: the book information of EpubText.h behind one C
// entry point. Nothing thrown leaves it.
#include "assistants/EpubInfo.h"

#include <new>

#include "assistants/EpubText.h"

extern "C" __attribute__((visibility("default"))) int twEpubBookInfo(int version, const epub::InfoRequest& request)
{
    if (version != epub::kInfoModuleVersion || !request.path || !request.title || !request.author)
        return -1;
    epub::Limits limits;
    limits.maxEntryBytes = request.maxEntryBytes;
    limits.maxBookBytes = request.maxBookBytes;
    try {
        epub::BookInfo info = epub::BookInfoFromFile(request.path, limits);
        *request.title = std::move(info.title);
        *request.author = std::move(info.author);
        return 1;
    } catch (const epub::Error&) {
    } catch (const std::bad_alloc&) {
    } catch (...) {
    }
    return 0;
}
