// A test with a TApplication on the in-process backend, reading the source tree's
// resources; `backend` stays valid for the whole test.
#pragma once

#include "platform/framework/Application.h"
#include "platform/memory/MemoryBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace test {

class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest()
    {
        auto owned = std::make_unique<platform::MemoryBackend>(SOURCE_DIR "/resources/");
        backend = owned.get();
        application = new vcl::TApplication(std::move(owned));
    }
    ~ApplicationTest() override { vcl::Free(application); }

    platform::MemoryBackend* backend = nullptr;
    vcl::TApplication* application = nullptr;
};

} // namespace test
