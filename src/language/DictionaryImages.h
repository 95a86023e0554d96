#pragma once
// The numbered pictures a dictionary keeps beside its words, as the dictionary
// file stores them (the image collection block).
#include <memory>
#include <string>
#include <vector>

namespace tw { class ArchiveReader; class ArchiveWriter; }

class DictionaryImages {
public:
    DictionaryImages();
    ~DictionaryImages();
    DictionaryImages(DictionaryImages&&) noexcept;
    DictionaryImages& operator=(DictionaryImages&&) noexcept;

    void RemoveAll();
    int GetCount() const;
    std::vector<int> Ids() const;
    int NextId() const;
    // Deletes the first picture with the id; 1 when one was found.
    int Remove(int id);

    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);

    // A picture given as its stored image block (tests and tools that copy pictures).
    int AddBlock(std::string imageBlock);

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    std::unique_ptr<Impl> m_impl;
};
