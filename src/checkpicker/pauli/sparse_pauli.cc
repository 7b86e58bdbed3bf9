/*
 * Stores a sparse Pauli operator as a flat vector of (wire, letter) pairs, plus a hash index from
 * wire to position that exists only while the vector has more than linear_limit entries. find uses
 * the index when it is non-empty and scans otherwise. update multiplies a letter in, appends wires
 * not yet present, and builds the index when the list first grows past the limit. erase_at fills
 * the hole with the last entry and drops the index once the list shrinks back.
 */
#include "checkpicker/pauli/sparse_pauli.h"

namespace checkpicker {

namespace {

// Beyond this many entries a lookup goes through the hash index instead of a scan.
constexpr size_t linear_limit = 16;

}  // namespace

size_t SparsePauli::find(const Wire &wire) const {
    if (!index_.empty()) {
        auto found = index_.find(wire);
        // An absent wire yields size(), the same sentinel the scan returns, so callers test
        // position < size().
        return found == index_.end() ? entries_.size() : found->second;
    }
    for (size_t position = 0; position < entries_.size(); ++position) {
        if (entries_[position].first == wire) return position;
    }
    return entries_.size();
}

void SparsePauli::erase_at(size_t position) {
    if (!index_.empty()) {
        index_.erase(entries_[position].first);
        // The last entry is about to move into `position`, so its index entry is repointed; when
        // `position` is already the last, erasing it is enough.
        if (position + 1 != entries_.size()) {
            index_[entries_.back().first] = position;
        }
    }
    entries_[position] = entries_.back();
    entries_.pop_back();
    // At 16 or fewer entries the index is cleared, and find falls back to a scan.
    if (entries_.size() <= linear_limit) {
        index_.clear();
    }
}

void SparsePauli::update(const Wire &wire, PauliLetter letter) {
    // Multiplying by the identity changes nothing, and skipping it keeps identity letters out of
    // the list.
    if (letter == 0) {
        return;
    }
    const size_t position = find(wire);
    if (position < entries_.size()) {
        entries_[position].second = letter_product(entries_[position].second, letter);
        // Equal letters cancel, e.g. X·X is 1 xor 1 = 0, so the wire's entry goes away.
        if (entries_[position].second == 0) {
            erase_at(position);
        }
        return;
    }
    if (entries_.capacity() == 0) {
        entries_.reserve(2);  // errors mostly sit on the two wires after one gate
    }
    entries_.emplace_back(wire, letter);
    if (!index_.empty()) {
        // `position` was size() before emplace_back, which is exactly the new entry's slot.
        index_.emplace(wire, position);
    } else if (entries_.size() > linear_limit) {
        // On reaching 17 entries, the index is built over all of them at once.
        for (size_t i = 0; i < entries_.size(); ++i) {
            index_.emplace(entries_[i].first, i);
        }
    }
}

PauliLetter SparsePauli::get(const Wire &wire) const {
    const size_t position = find(wire);
    return position < entries_.size() ? entries_[position].second : 0;
}

bool operator==(const SparsePauli &a, const SparsePauli &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto &[wire, letter] : a) {
        if (b.get(wire) != letter) return false;
    }
    return true;
}

}  // namespace checkpicker
