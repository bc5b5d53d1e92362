#include "varnook/src/uefi_variable_access.h"

#include <array>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "platform/firmware/firmware_variables_fake.h"
#include "platform/firmware/token_privileges_fake.h"
#include "varnook/tests/captured_output.h"

namespace telvo::varnook {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes counting(std::size_t size, std::uint8_t first = 1) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class UefiVariableAccessTest : public ::testing::Test {
  protected:
    UefiVariableAccessTest() { shared_.fill(0xEE); }

    Bytes variable(std::string_view name) const {
        const auto* v = variables_.find(name, kOemVendorGuid);
        return v == nullptr ? Bytes{} : v->data;
    }
    void put(std::string_view name, Bytes data) {
        variables_.put(name, kOemVendorGuid, std::move(data));
    }
    Bytes shared(std::size_t count = kVariableBufferSize) const {
        return Bytes(shared_.begin(), shared_.begin() + static_cast<std::ptrdiff_t>(count));
    }

    firmware::FakeFirmwareVariables variables_;
    firmware::FakeTokenPrivileges token_;
    std::array<std::uint8_t, kVariableBufferSize> shared_{};
    testing::CapturedOutput out_;
    UefiVariableAccess access_{variables_, token_, shared_, out_.file()};
};

TEST_F(UefiVariableAccessTest, ReadPrefersOemMagicVariable) {
    put(kOemMagicVariable, {1, 2});
    put(kTorvaneVariable, {3, 4});
    EXPECT_EQ(access_.read_uefi(), shared_.data());
    EXPECT_EQ(shared(3), (Bytes{1, 2, 0}));
}

TEST_F(UefiVariableAccessTest, ReadFallsBackToTorvaneVariable) {
    put(kTorvaneVariable, {3, 4});
    EXPECT_EQ(access_.read_uefi(), shared_.data());
    EXPECT_EQ(shared(3), (Bytes{3, 4, 0}));
}

TEST_F(UefiVariableAccessTest, ReadPadsAShortVariableWithZeros) {
    put(kOemMagicVariable, counting(100));
    ASSERT_NE(access_.read_uefi(), nullptr);
    Bytes expected = counting(100);
    expected.resize(kVariableBufferSize, 0);
    EXPECT_EQ(shared(), expected);
}

TEST_F(UefiVariableAccessTest, ReadGivesNullWhenNothingFits) {
    put(kOemMagicVariable, counting(513));
    EXPECT_EQ(access_.read_uefi(), nullptr);
    EXPECT_EQ(shared(), Bytes(kVariableBufferSize, 0));
    EXPECT_EQ(access_.read_uefi_ext(), nullptr);
}

TEST_F(UefiVariableAccessTest, ReadExtReadsOemMagicDoorOnly) {
    put(kOemMagicVariable, {1});
    EXPECT_EQ(access_.read_uefi_ext(), nullptr);
    put(kOemMagicDoor, counting(512));
    EXPECT_EQ(access_.read_uefi_ext(), shared_.data());
    EXPECT_EQ(shared(), counting(512));
}

TEST_F(UefiVariableAccessTest, WithoutPrivilegesNothingIsReadOrWritten) {
    token_.adjust_error = firmware::kErrorNotAllAssigned;
    put(kOemMagicVariable, counting(8));
    put(kOemMagicDoor, counting(8));
    const Bytes data = {0xAA};
    EXPECT_EQ(access_.read_uefi(), nullptr);
    EXPECT_EQ(access_.read_uefi_ext(), nullptr);
    access_.write_uefi(0, 0, data.data());
    access_.write_uefi_ext(0, 0, data.data());
    EXPECT_EQ(variables_.reads(), 0u);
    EXPECT_TRUE(variables_.writes().empty());
    const std::string message = "AdjustTokenPrivileges failed! error code : 1300 \r\n";
    EXPECT_EQ(out_.text(), message + message + message + message);
}

TEST_F(UefiVariableAccessTest, WriteOfOneByteChangesOnlyThatByte) {
    put(kOemMagicVariable, counting(100));
    const std::uint8_t data = 0xAA;
    access_.write_uefi(4, 4, &data);
    Bytes expected = counting(100);
    expected[4] = 0xAA;
    EXPECT_EQ(variable(kOemMagicVariable), expected);
}

TEST_F(UefiVariableAccessTest, WritePastTheEndIsCutAndKeepsTheLength) {
    put(kOemMagicVariable, counting(100));
    const Bytes data(21, 0xAA);
    access_.write_uefi(90, 110, data.data());
    Bytes expected = counting(100);
    std::fill(expected.begin() + 90, expected.end(), 0xAA);
    EXPECT_EQ(variable(kOemMagicVariable), expected);
}

TEST_F(UefiVariableAccessTest, WriteOutsideTheRangeDoesNothingAtAll) {
    put(kOemMagicVariable, counting(100));
    const Bytes data(600, 0xAA);
    const std::pair<std::int32_t, std::int32_t> ranges[] = {
        {5, 4}, {-1, 3}, {0, 512}, {-5, -1}, {512, 512}};
    for (const auto& [start, end] : ranges) {
        access_.write_uefi(start, end, data.data());
        access_.write_uefi_ext(start, end, data.data());
    }
    EXPECT_EQ(variables_.reads(), 0u);
    EXPECT_TRUE(variables_.writes().empty());
    EXPECT_EQ(out_.text(), "");
    EXPECT_EQ(shared(), Bytes(kVariableBufferSize, 0xEE));
}

TEST_F(UefiVariableAccessTest, WriteWithoutDataDoesNothing) {
    put(kOemMagicVariable, counting(4));
    access_.write_uefi(0, 0, nullptr);
    access_.write_uefi_ext(0, 0, nullptr);
    EXPECT_EQ(variables_.reads(), 0u);
    EXPECT_TRUE(variables_.writes().empty());
    EXPECT_EQ(out_.text(), "");
}

TEST_F(UefiVariableAccessTest, WriteCoversTheWholeBufferAtMost) {
    put(kOemMagicVariable, counting(512));
    const Bytes data(512, 0xAA);
    access_.write_uefi(0, 511, data.data());
    EXPECT_EQ(variable(kOemMagicVariable), data);
}

TEST_F(UefiVariableAccessTest, WriteGoesToTorvaneVariableWithoutOemMagicVariable) {
    put(kTorvaneVariable, counting(10));
    const Bytes data = {0xAA, 0xBB};
    access_.write_uefi(0, 1, data.data());
    Bytes expected = counting(10);
    expected[0] = 0xAA;
    expected[1] = 0xBB;
    EXPECT_EQ(variable(kTorvaneVariable), expected);
    EXPECT_EQ(variable(kOemMagicVariable), Bytes{});
}

TEST_F(UefiVariableAccessTest, WriteNeverCreatesAVariable) {
    const std::uint8_t data = 0xAA;
    access_.write_uefi(0, 0, &data);
    access_.write_uefi_ext(0, 0, &data);
    EXPECT_TRUE(variables_.writes().empty());
    EXPECT_EQ(variables_.find(kOemMagicVariable, kOemVendorGuid), nullptr);
    EXPECT_EQ(variables_.find(kTorvaneVariable, kOemVendorGuid), nullptr);
    EXPECT_EQ(variables_.find(kOemMagicDoor, kOemVendorGuid), nullptr);
}

TEST_F(UefiVariableAccessTest, WriteLeavesAVariableTooLongToReadAlone) {
    put(kOemMagicDoor, counting(600));
    const std::uint8_t data = 0xAA;
    access_.write_uefi_ext(0, 0, &data);
    EXPECT_TRUE(variables_.writes().empty());
}

TEST_F(UefiVariableAccessTest, WriteLoadsOemMagicVariableIntoTheSharedBuffer) {
    put(kOemMagicVariable, {7, 8});
    const std::uint8_t data = 0xAA;
    access_.write_uefi(0, 0, &data);
    // The buffer shows the bytes read before the write.
    EXPECT_EQ(shared(3), (Bytes{7, 8, 0}));

    variables_ = {};
    put(kTorvaneVariable, {9});
    shared_.fill(0xEE);
    access_.write_uefi(0, 0, &data);
    EXPECT_EQ(shared(), Bytes(kVariableBufferSize, 0));
}

TEST_F(UefiVariableAccessTest, WriteExtTouchesOnlyOemMagicDoorAndNotTheSharedBuffer) {
    put(kOemMagicVariable, counting(4));
    put(kOemMagicDoor, counting(4));
    const Bytes data = {0xAA, 0xBB};
    access_.write_uefi_ext(2, 3, data.data());
    EXPECT_EQ(variable(kOemMagicDoor), (Bytes{1, 2, 0xAA, 0xBB}));
    EXPECT_EQ(variable(kOemMagicVariable), counting(4));
    EXPECT_EQ(shared(), Bytes(kVariableBufferSize, 0xEE));
}

TEST_F(UefiVariableAccessTest, AFailedWriteLeavesTheVariable) {
    put(kOemMagicDoor, counting(4));
    variables_.fail_writes(true);
    const std::uint8_t data = 0xAA;
    access_.write_uefi_ext(0, 0, &data);
    EXPECT_EQ(variables_.writes().size(), 1u);
    EXPECT_EQ(variable(kOemMagicDoor), counting(4));
}

}  // namespace
}  // namespace telvo::varnook
