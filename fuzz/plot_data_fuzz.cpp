// eco-plot's recorded-data reader on arbitrary bytes: it must end every file
// with kEnd or a message, and every row it passes on has one value per column.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/plot_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ecoplot::DataReader reader(bytes, "fuzz.dat");
  bool inData = false;
  for (std::size_t items = 0;; ++items) {
    // Each item takes at least one line, and a line at least one byte.
    if (items > size + 1) std::abort();
    switch (reader.Next()) {
      case ecoplot::Item::kHeader:
        inData = false;
        break;
      case ecoplot::Item::kData:
        if (reader.Header().columns.empty()) std::abort();
        inData = true;
        break;
      case ecoplot::Item::kRow:
        if (!inData || reader.Values().size() != reader.Header().columns.size()) std::abort();
        break;
      case ecoplot::Item::kEnd:
        if (!reader.Error().empty() || reader.Next() != ecoplot::Item::kEnd) std::abort();
        return 0;
      case ecoplot::Item::kDamaged:
        if (reader.Error().rfind("fuzz.dat:", 0) != 0 || reader.Next() != ecoplot::Item::kDamaged) std::abort();
        return 0;
      case ecoplot::Item::kRefused:
        if (reader.Error().rfind("fuzz.dat:", 0) != 0 || reader.Next() != ecoplot::Item::kRefused) std::abort();
        return 0;
      case ecoplot::Item::kUnreadable:  // bytes in memory are always readable
        std::abort();
    }
  }
}
