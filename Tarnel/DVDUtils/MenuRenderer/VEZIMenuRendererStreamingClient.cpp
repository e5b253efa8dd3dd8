#include "VEZIMenuRendererStreamingClient.h"

std::unique_ptr<VEZIMenuRendererStreamingClient>
VEZIMenuRendererStreamingClient::createWithDecoder(MSDPipelineAdapter* decoder, int32_t streamIndex,
                                                   VEZIMenuRendererStreamClient* client,
                                                   const std::shared_ptr<DVDVideoAsset>& videoAsset)
{
    return std::make_unique<VEZIMenuRendererStreamingClient>(decoder, streamIndex, client, videoAsset);
}

VEZIMenuRendererStreamingClient::VEZIMenuRendererStreamingClient(MSDPipelineAdapter* decoder, int32_t streamIndex,
                                                                 VEZIMenuRendererStreamClient* client,
                                                                 const std::shared_ptr<DVDVideoAsset>& videoAsset)
    : mStreamIndex(streamIndex), mClient(client), m_MultiStreamDecoder(decoder), m_VideoAsset(videoAsset)
{
}

void VEZIMenuRendererStreamingClient::setStreamConfiguration(const _StreamConfig& config)
{
    if (mClient)
        mClient->streamReady(config);
}

void VEZIMenuRendererStreamingClient::refresh()
{
    if (mClient)
        mClient->refresh();
}
