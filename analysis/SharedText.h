#pragma once
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace mapanalyzer {

// An unchangeable text whose copies share one allocation. A large map's findings repeat the
// same view names and types hundreds of thousands of times: each repeat then costs a pointer,
// not a string of its own. Copies may be handed between threads.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string_view text) : block_(text.empty() ? nullptr : Block::make(text)) {}
    SharedText(const std::string &text) : SharedText(std::string_view(text)) {}
    SharedText(const char *text) : SharedText(std::string_view(text)) {}
    SharedText(const SharedText &other) noexcept : block_(other.block_)
    {
        if (block_)
            block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText &&other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    SharedText &operator=(SharedText other) noexcept
    {
        std::swap(block_, other.block_);
        return *this;
    }
    ~SharedText()
    {
        if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Block::free(block_);
    }

    std::string_view view() const { return block_ ? std::string_view(block_->text(), block_->size) : std::string_view(); }
    operator std::string_view() const { return view(); }
    const char *data() const { return view().data(); }
    std::size_t size() const { return block_ ? block_->size : 0; }
    bool empty() const { return block_ == nullptr; }
    std::string str() const { return std::string(view()); }

    friend bool operator==(const SharedText &a, const SharedText &b)
    {
        return a.block_ == b.block_ || a.view() == b.view();
    }
    friend bool operator<(const SharedText &a, const SharedText &b) { return a.view() < b.view(); }
    // Any other text compares by its characters (string, view, literal).
    template <class Text, std::enable_if_t<!std::is_same_v<Text, SharedText>
                                               && std::is_convertible_v<const Text &, std::string_view>, int> = 0>
    friend bool operator==(const SharedText &a, const Text &b)
    {
        return a.view() == std::string_view(b);
    }
    friend std::string operator+(std::string left, const SharedText &right) { return left.append(right.view()); }
    friend std::string operator+(const SharedText &left, const std::string &right) { return left.str() + right; }
    friend std::ostream &operator<<(std::ostream &out, const SharedText &text) { return out << text.view(); }

private:
    // The count and the length, then the characters in the same allocation.
    struct Block {
        std::atomic<std::size_t> refs{1};
        std::size_t size = 0;

        const char *text() const { return reinterpret_cast<const char *>(this + 1); }
        static Block *make(std::string_view text)
        {
            void *memory = ::operator new(sizeof(Block) + text.size());
            Block *block = new (memory) Block;
            block->size = text.size();
            std::memcpy(static_cast<char *>(memory) + sizeof(Block), text.data(), text.size());
            return block;
        }
        static void free(Block *block)
        {
            block->~Block();
            ::operator delete(block);
        }
    };

    Block *block_ = nullptr;
};

} // namespace mapanalyzer
