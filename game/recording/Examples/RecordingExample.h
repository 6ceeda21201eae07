#pragma once
#include "engine/scene/Component.h"
#include <string>
#include <vector>

namespace GameRecording {

// Shows the recording calls in order: record, play, read, delete, logging each result.
class RecordingExample : public eng::Component {
public:
    int seconds = 3;
    bool runOnStart = true;

    // What was logged, in order (for anyone watching from code).
    std::vector<std::string> results;
    bool Finished = false;

    void Start() override;
    void Run();

private:
    eng::Routine Demo();
    void Note(const std::string& line, bool error = false);
};

} // namespace GameRecording
