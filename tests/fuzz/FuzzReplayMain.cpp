// Replays every file of the given corpus folders (or single files) through a fuzz target's
// entry function, in name order, so a crash found once is checked in every build without
// libFuzzer. Fails when it finds no input at all: an empty corpus would test nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace
{

std::vector<std::filesystem::path> CollectInputs(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path(argv[i]);
        if (!std::filesystem::is_directory(path))
        {
            inputs.push_back(path);
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(path))
        {
            if (entry.is_regular_file())
            {
                inputs.push_back(entry.path());
            }
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
    {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    const std::vector<std::filesystem::path> inputs = CollectInputs(argc, argv);
    if (inputs.empty())
    {
        std::fprintf(stderr, "No corpus input found\n");
        return 1;
    }
    for (const auto& input : inputs)
    {
        std::printf("Replaying %s\n", input.c_str());
        std::fflush(stdout);
        const std::vector<uint8_t> bytes = ReadAll(input);
        // A heap copy of exactly the input's size, so an over-read is caught by the sanitizers.
        auto* pCopy = new uint8_t[bytes.size() ? bytes.size() : 1];
        std::copy(bytes.begin(), bytes.end(), pCopy);
        LLVMFuzzerTestOneInput(pCopy, bytes.size());
        delete[] pCopy;
    }
    std::printf("Replayed %zu inputs\n", inputs.size());
    return 0;
}
