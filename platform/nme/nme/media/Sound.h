#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nme/events/EventDispatcher.h"
#include "nme/media/PcmData.h"
#include "nme/media/SoundChannel.h"
#include "nme/media/SoundTransform.h"
#include "nme/net/URLRequest.h"

namespace nme::media {

// A sound loaded from a WAV file. Each file is decoded once and shared by every Sound made
// from it. A Sound whose file is missing or cannot be decoded has length 0 and plays nothing;
// the failure is remembered like a decoded file, and traced once with its reason.
class Sound : public events::EventDispatcher {
    BRIM_CLASS(Sound, events::EventDispatcher)
public:
    Sound() = default;
    ~Sound() override;
    // `context` is accepted and unused; `forcePlayAsMusic` makes no difference to a decoded file.
    void construct(const rt::Ref<net::URLRequest>& stream = nullptr, const rt::Ref<rt::Object>& context = nullptr,
                   bool forcePlayAsMusic = false);

    void load(const rt::Ref<net::URLRequest>& stream);
    // Milliseconds; 0 when nothing is loaded.
    double get_length() const { return _data ? _data->lengthMs() : 0; }
    const std::string& get_url() const { return _url; }
    bool loaded() const { return _data != nullptr; }

    // Plays from `startTime` ms, then `loops` more times from there. Null when nothing is loaded
    // or every mixer voice is busy.
    rt::Ref<SoundChannel> play(double startTime = 0, int loops = 0, const rt::Ref<SoundTransform>& transform = nullptr);

    // Forgets the decoded and the failed files (tests that rewrite a file under the same name).
    static void clearCache();

private:
    std::shared_ptr<const PcmData> _data;
    std::string _url;

    static rt::Ref<SoundChannel> reusedChannel(std::uint32_t voice, double lengthMs,
                                               const rt::Ref<SoundTransform>& transform);

    // Process-wide state: decoded files by path (a file that failed is kept as null, so it is
    // neither read nor reported again), and channels made by plays, started again once nobody
    // holds them (not even the platform, which holds a channel while it plays): music restarted
    // every few seconds then asks for no memory.
    struct State {
        std::map<std::string, std::shared_ptr<const PcmData>> decoded;
        std::vector<rt::Ref<SoundChannel>> spareChannels;
    };
    BRIM_STATE;
};

}  // namespace nme::media
