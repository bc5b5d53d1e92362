#include "telvo/src/download/free_space.h"

#include <gtest/gtest.h>

namespace telvo {
namespace {

struct Fields {
    std::uint64_t blocks, bfree, bavail, bsize, frsize;
};

TEST(FreeSpace, IsTheBlocksLeftToOrdinaryFilesInFragmentUnits) {
    struct Case {
        const char* what;
        Fields fields;
        std::optional<std::uint64_t> space;
    };
    const Case cases[] = {
        {"no blocks at all: cannot tell", {0, 0, 0, 4096, 4096}, std::nullopt},
        {"no block size: cannot tell", {100, 50, 50, 0, 0}, std::nullopt},
        {"a full disk", {100, 0, 0, 4096, 4096}, 0},
        {"the root reserve stays with the system", {1000, 300, 250, 4096, 4096}, 250 * 4096},
        {"counted in fragments, not in blocks", {1000, 10, 10, 4096, 1024}, 10 * 1024},
        {"a product beyond 64 bits",
         {UINT64_MAX, UINT64_MAX, UINT64_MAX / 2, 4096, 4096},
         UINT64_MAX},
        {"the largest product that fits",
         {UINT64_MAX, UINT64_MAX, UINT64_MAX / 4096, 4096, 4096},
         UINT64_MAX / 4096 * 4096},
    };
    for (const Case& c : cases) {
        struct statvfs st {};
        st.f_blocks = c.fields.blocks;
        st.f_bfree = c.fields.bfree;
        st.f_bavail = c.fields.bavail;
        st.f_bsize = c.fields.bsize;
        st.f_frsize = c.fields.frsize;
        EXPECT_EQ(free_space(st), c.space) << c.what;
    }
}

}  // namespace
}  // namespace telvo
