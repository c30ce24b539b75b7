// Replays a fuzz target's seeds once, as libFuzzer replays a corpus, for the test build: every
// target keeps compiling with the test compiler and its seeds keep passing under the sanitizers
// between fuzzing campaigns.
//   fuzz_seeds_NAME FOLDER [ENDING]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ENDING]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const std::string ending = argc > 2 ? argv[2] : "";
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.front() != '.' &&
            (ending.empty() || (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0))) {
            seeds.push_back(entry.path());
        }
    }
    std::sort(seeds.begin(), seeds.end());
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds in %s\n", folder.string().c_str());
        return 1;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const auto& seed : seeds) {
        std::ifstream file(seed, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)\n", seed.filename().string().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu seeds passed\n", seeds.size());
    return 0;
}
