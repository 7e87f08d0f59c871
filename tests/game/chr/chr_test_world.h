// A clean game with a data root of character files, a PRMCHAR table and the
// spawns of the character list, for the character tests (the character pass
// that ticks them is the world's: tests/game/world/chr_pass.h).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "alchemy/anim_clock.h"
#include "alchemy/igb_scene.h"
#include "data/prm.h"
#include "fixtures/chr_files.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"
#include "test_support.h"

namespace zimbrel::test {

class ChrWorld {
public:
    explicit ChrWorld(std::vector<ChrParamsDesc> params = {}) {
        game::gameSessionReset();
        game::characterList().dataRoot = dir_.path();
        setParams(std::move(params));
    }
    ~ChrWorld() { game::gameSessionReset(); }

    void setParams(std::vector<ChrParamsDesc> params) {
        if (params.empty()) {
            game::characterList().prmChar = nullptr;
            return;
        }
        PrmCharFileDesc file;
        file.records.clear();
        for (const ChrParamsDesc& p : params) file.records.push_back(chrParamsRecord(p));
        std::string error;
        table_ = data::readPrmChar(data::DataSpan(writePrmChar(file)), &error);
        EXPECT_TRUE(table_.has_value()) << error;
        game::characterList().prmChar = table_ ? &*table_ : nullptr;
    }

    void files(const std::string& tag, const ActFileDesc& act, const ChrModelDesc& model = {}) {
        writeChrFiles(dir_.path(), tag, act, model);
    }

    const std::filesystem::path& root() const { return dir_.path(); }

private:
    TempDir dir_;
    std::optional<data::PrmCharTable> table_;
};

// One action of the given commands.
inline ActActionDesc actAction(const std::string& name, std::vector<ActCmndDesc> commands) {
    ActActionDesc a;
    a.name = name;
    a.commands = std::move(commands);
    return a;
}

inline ActFileDesc actFile(std::vector<ActActionDesc> actions) {
    ActFileDesc f;
    f.actions = std::move(actions);
    return f;
}

// Gives a loaded part's scene a vertex at (1, 0, 0) carried by its root bone: where the
// vertex is skinned to shows which pose, if any, skinned the scene. The model files hold
// no geometry (building some would need a GL context), so the mesh is put in the scene.
inline void addRootVertex(alchemy::IgbScene& scene) {
    alchemy::SceneMesh& mesh = scene.meshes.emplace_back();
    mesh.positions = {1, 0, 0};
    mesh.skinnedPositions = mesh.positions;
    mesh.boneIndex = 0;
}

inline std::array<float, 3> skinnedRootVertex(const alchemy::IgbScene& scene) {
    const std::vector<float>& p = scene.meshes.back().skinnedPositions;
    return {p[0], p[1], p[2]};
}

}  // namespace zimbrel::test
