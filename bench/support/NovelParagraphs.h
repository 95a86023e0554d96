#pragma once
// The paragraphs of Jane Austen's six novels as the r-cran-janeaustenr
// package stores them (one line of the book a string, an empty string between
// paragraphs), the lines of each paragraph joined with spaces. The benchmark
// defines TW_NOVELS_RDB (the package's data file) and builds RLazyLoad.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include <QString>

#include "RLazyLoad.h"
#include "platform/FileIO.h"

namespace novel {

// Read once per process; empty (with a message) when the file cannot be read.
inline const std::vector<std::string>& Paragraphs()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        std::string rdb;
        QString error;
        if (!tw::readWholeFile(QStringLiteral(TW_NOVELS_RDB), rdb, &error)) {
            std::fprintf(stderr, "%s: %s\n", TW_NOVELS_RDB, qPrintable(error));
            return out;
        }
        for (const auto& book : rdata::ReadCharacterVectors(rdb)) {
            std::string paragraph;
            for (const std::string& line : book) {
                if (line.empty()) {
                    if (!paragraph.empty())
                        out.push_back(std::move(paragraph));
                    paragraph.clear();
                } else {
                    paragraph += paragraph.empty() ? line : " " + line;
                }
            }
            if (!paragraph.empty())
                out.push_back(std::move(paragraph));
        }
        return out;
    }();
    return list;
}

} // namespace novel
