#include "chart/data_item.h"

#include <algorithm>
#include <type_traits>

namespace zyntra {

static_assert(std::is_trivially_copyable_v<TDataItem>, "items move as raw memory");

TDataItem& TDataStore::Append(int step)
{
    if (count_ >= capacity_) {
        const int newCapacity = capacity_ + std::max(step, 1);
        auto grown = std::make_unique_for_overwrite<TDataItem[]>(static_cast<std::size_t>(newCapacity));
        std::copy_n(items_.get(), count_, grown.get());
        items_ = std::move(grown);
        capacity_ = newCapacity;
    }
    TDataItem& slot = items_[count_];
    slot = TDataItem{};
    ++count_;
    return slot;
}

void TDataStore::Remove(int index)
{
    if (index < 0 || index >= count_) return;
    if (count_ == 1) {
        Clear();
        return;
    }
    std::copy(items_.get() + index + 1, items_.get() + count_, items_.get() + index);
    --count_;
}

void TDataStore::Clear()
{
    items_.reset();
    count_ = 0;
    capacity_ = 0;
}

std::shared_ptr<TDataStore> TDataStore::Clone() const
{
    auto copy = std::make_shared<TDataStore>();
    if (capacity_ > 0) {
        copy->items_ = std::make_unique_for_overwrite<TDataItem[]>(static_cast<std::size_t>(capacity_));
        std::copy_n(items_.get(), count_, copy->items_.get());
    }
    copy->count_ = count_;
    copy->capacity_ = capacity_;
    return copy;
}

} // namespace zyntra
