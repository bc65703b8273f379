// Intrusive reference counting for the shared media records (icons, maps,
// pictures, sprite data, sounds, music). A handle is one pointer, never
// null: a handle that holds nothing points at its type's static empty
// record, which is never released. Records made from the container carry an
// extra packedBias in their count while their data stays packed, so they are
// never freed.
#pragma once
#include <cstdint>
#include <utility>

namespace kesto::values {

constexpr int32_t packedBias = 0x40000000;

struct SharedRecord {
    int32_t refs = 1;
};

// Rec derives from SharedRecord and provides:
//   static Rec* emptyRecord();     the static empty/default record
//   static void destroy(Rec*);     frees the record's data and the record
template <class Rec>
class SharedHandle {
public:
    SharedHandle() : rec_(Rec::emptyRecord()) { ++rec_->refs; }
    // Takes over one reference the caller already holds.
    static SharedHandle adopt(Rec* rec) { return SharedHandle(rec, 0); }
    SharedHandle(const SharedHandle& o) : rec_(o.rec_) { ++rec_->refs; }
    SharedHandle(SharedHandle&& o) noexcept : rec_(o.rec_) { o.rec_ = Rec::emptyRecord(); ++o.rec_->refs; }
    SharedHandle& operator=(const SharedHandle& o) {
        ++o.rec_->refs;  // first, so self-assignment is safe
        drop();
        rec_ = o.rec_;
        return *this;
    }
    SharedHandle& operator=(SharedHandle&& o) noexcept {
        std::swap(rec_, o.rec_);
        return *this;
    }
    ~SharedHandle() { drop(); }

    Rec* record() const { return rec_; }
    Rec* operator->() const { return rec_; }
    bool isEmpty() const { return rec_ == Rec::emptyRecord(); }
    void setEmpty() { *this = SharedHandle(); }
    // Identity, never content: two values are equal when they share a record.
    bool sameAs(const SharedHandle& o) const { return rec_ == o.rec_; }

protected:
    SharedHandle(Rec* rec, int) : rec_(rec) {}
    void drop() {
        if (--rec_->refs == 0 && rec_ != Rec::emptyRecord()) Rec::destroy(rec_);
    }
    Rec* rec_;
};

}  // namespace kesto::values
