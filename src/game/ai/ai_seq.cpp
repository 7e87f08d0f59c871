#include "game/ai/ai_seq.h"

#include <fstream>
#include <iterator>

#include "game/shell/game_session.h"

namespace zimbrel::game {

namespace {

// The sequence table's header; a shorter file cannot hold one.
constexpr std::size_t kMinFileBytes = 24;

std::vector<uint8_t>& data() { return gameSession().aiSeq; }

}  // namespace

const std::vector<uint8_t>& aiSeqData() { return data(); }

bool aiSeqLoad(const std::filesystem::path& root, std::string* error) {
    std::ifstream in(root / "DATA" / "AI" / "AISEQ.BIN", std::ios::binary);
    if (!in) {
        if (error) *error = "DATA/AI/AISEQ.BIN not found";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kMinFileBytes) {
        data().clear();
        if (error) *error = "AISEQ.BIN truncated";
        return false;
    }
    data() = std::move(bytes);
    return true;
}

void aiBuildWaypoints() {}

void aiBeginTick() {}

void AiSeqRunner::step(int32_t count) { steps += static_cast<uint32_t>(count); }

int32_t AiSeqRunner::value(int32_t) const { return 0; }

bool AiSeqRunner::runHitEntry() { return false; }

void aiSeqStart(AiSeqRunner& runner, Chr* chr) {
    runner = AiSeqRunner{};
    runner.owner = chr;
}

}  // namespace zimbrel::game
