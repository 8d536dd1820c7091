// Look-ups in the keyed stores that answer a copy of the value, or a default one.
#pragma once

// The value stored under key, or a value-initialised one when the key is not there.
template <typename Map>
typename Map::mapped_type FindOrDefault(const Map& map, const typename Map::key_type& key) {
    const auto found = map.find(key);
    return found == map.end() ? typename Map::mapped_type{} : found->second;
}
