// Any bytes as a WAV file. The three ways the game loads one (from memory, from
// a file, from the file:// URI the recording playback uses) and the resource
// loader of AudioClip, with its reload after unloading, must all agree: the
// same verdict, the same error, the same format and the same samples, bit for
// bit. A decoded clip must be internally consistent.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/WavReader.h"
#include <cstring>
#include <fstream>

namespace {
using eng::AudioClipPtr;
using eng::WavReader;

std::string Describe(const WavReader::Result& r) {
    if (!r.clip) return "error '" + r.error + "'";
    return std::to_string(r.clip->channels()) + " ch, " + std::to_string(r.clip->frequency()) + " Hz, " +
           std::to_string(r.clip->samples()) + " frames";
}

bool SameSamples(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

void ExpectSame(const WavReader::Result& want, const WavReader::Result& got, const char* how) {
    std::string detail = std::string(how) + ": " + Describe(got) + ", from memory: " + Describe(want);
    FUZZ_CHECK(bool(want.clip) == bool(got.clip), detail);
    FUZZ_CHECK(want.error == got.error, detail);
    if (!want.clip) return;
    FUZZ_CHECK(got.clip->channels() == want.clip->channels(), detail);
    FUZZ_CHECK(got.clip->frequency() == want.clip->frequency(), detail);
    FUZZ_CHECK(got.clip->samples() == want.clip->samples(), detail);
    FUZZ_CHECK(SameSamples(got.clip->Data(), want.clip->Data()), detail);
}

void CheckClip(const WavReader::Result& r, size_t inputSize) {
    if (!r.clip) {
        FUZZ_CHECK(!r.error.empty(), "a failed load must say why");
        return;
    }
    const eng::AudioClip& c = *r.clip;
    FUZZ_CHECK(r.error.empty(), r.error);
    FUZZ_CHECK(c.channels() == 1 || c.channels() == 2, Describe(r));
    FUZZ_CHECK(c.frequency() >= 1 && c.frequency() <= 384000, Describe(r));
    FUZZ_CHECK(c.loadState() == eng::AudioClip::LoadState::Loaded, Describe(r));
    FUZZ_CHECK(c.Data().size() == size_t(c.samples()) * size_t(c.channels()), Describe(r));
    // Every sample came from at least two bytes of the input.
    FUZZ_CHECK(c.Data().size() * 2 <= inputSize, Describe(r));

    // Reads wrap around the end of the clip, as a looping capture does.
    if (c.samples() > 0) {
        const std::vector<float>& d = c.Data();
        int offset = int(inputSize % size_t(c.samples()));
        size_t count = std::min<size_t>(d.size() * 2 + 3, 4096);
        std::vector<float> out(count);
        FUZZ_CHECK(c.GetData(out.data(), count, offset), Describe(r));
        size_t start = size_t(offset) * size_t(c.channels());
        for (size_t i = 0; i < count; ++i)
            FUZZ_CHECK(std::memcmp(&out[i], &d[(start + i) % d.size()], sizeof(float)) == 0, "wrapped read");
    }
}

int FuzzWav(const uint8_t* data, size_t size) {
    tovrin_fuzz::InitEngineOnce();
    eng::Log::ClearCaptured();
    static const std::string content = [] {
        std::string dir = tovrin_fuzz::ScratchDir() + "/content";
        std::filesystem::create_directories(dir + "/rec");
        setenv("TOVRIN_CONTENT_DIR", dir.c_str(), 1);
        return dir;
    }();
    // A name with a space, a percent sign and Chinese: the URI must encode and decode all of them.
    static const std::string file = content + "/rec/录音 100%.wav";

    WavReader::Result mem = WavReader::LoadMemory(data, size, "clip");
    CheckClip(mem, size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        FUZZ_CHECK(bool(out.flush()), "could not write the scratch file");
    }
    ExpectSame(mem, WavReader::LoadFile(file), "LoadFile");
    std::string uri = WavReader::FileUri(file), back;
    FUZZ_CHECK(WavReader::PathFromFileUri(uri, back) && back == file, uri);
    ExpectSame(mem, WavReader::LoadUri(uri), "LoadUri");

    // The resource loader keeps the file to reload from after UnloadAudioData.
    AudioClipPtr res = eng::AudioClip::Load("rec/录音 100%");
    FUZZ_CHECK(bool(res) == bool(mem.clip), "AudioClip::Load: " + std::string(res ? "loaded" : "failed"));
    if (res) {
        ExpectSame(mem, {res, ""}, "AudioClip::Load");
        res->UnloadAudioData();
        FUZZ_CHECK(res->Data().empty() && res->loadState() == eng::AudioClip::LoadState::Unloaded, "unload");
        FUZZ_CHECK(res->LoadAudioData(), "reload");
        ExpectSame(mem, {res, ""}, "AudioClip reload");
    }

    // The same bytes as a URI: decoding must never crash, and a path it
    // accepts is absolute with no NUL in it.
    std::string text = tovrin_fuzz::Bytes(data, size), path;
    if (WavReader::PathFromFileUri(text, path)) {
        FUZZ_CHECK(!path.empty() && path[0] == '/' && path.find('\0') == std::string::npos, tovrin_fuzz::Shown(text));
        // Encoding what was decoded gives a URI that decodes to the same path.
        std::string again;
        FUZZ_CHECK(WavReader::PathFromFileUri(WavReader::FileUri(path), again) && again == path,
                   tovrin_fuzz::Shown(text));
    }
    return 0;
}
} // namespace

TOVRIN_FUZZ_TARGET("wav_reader", FuzzWav)
