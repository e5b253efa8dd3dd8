// Ties one decoded stream of the multi-stream decoder to the object that shows it (the menu renderer
// for the background, a button for its video): when the decoder has configured the stream the client
// hands the configuration on, and for every decoded frame it asks for a refresh.
#pragma once

#include <cstdint>
#include <memory>

class DVDVideoAsset;
class MSDPipelineAdapter;
struct _StreamConfig;

// What shows a decoded stream: makes its streaming layer once the stream is configured and refreshes
// it for every frame (the renderer and its buttons).
class VEZIMenuRendererStreamClient {
public:
    virtual ~VEZIMenuRendererStreamClient() = default;
    virtual void streamReady(const _StreamConfig& config) = 0;
    virtual void refresh() = 0;
};

class VEZIMenuRendererStreamingClient {
public:
    // Client and decoder are not owned; the asset is kept.
    static std::unique_ptr<VEZIMenuRendererStreamingClient>
    createWithDecoder(MSDPipelineAdapter* decoder, int32_t streamIndex, VEZIMenuRendererStreamClient* client,
                      const std::shared_ptr<DVDVideoAsset>& videoAsset);
    VEZIMenuRendererStreamingClient(MSDPipelineAdapter* decoder, int32_t streamIndex,
                                    VEZIMenuRendererStreamClient* client,
                                    const std::shared_ptr<DVDVideoAsset>& videoAsset);

    void setStreamConfiguration(const _StreamConfig& config);
    void refresh();
    const std::shared_ptr<DVDVideoAsset>& getClientVideoAsset() const { return m_VideoAsset; }
    VEZIMenuRendererStreamClient* client() const { return mClient; }
    void setClient(VEZIMenuRendererStreamClient* client) { mClient = client; }
    int32_t streamIndex() const { return mStreamIndex; }
    MSDPipelineAdapter* decoder() const { return m_MultiStreamDecoder; }

private:
    int32_t mStreamIndex;
    VEZIMenuRendererStreamClient* mClient;
    MSDPipelineAdapter* m_MultiStreamDecoder;
    std::shared_ptr<DVDVideoAsset> m_VideoAsset;
};
