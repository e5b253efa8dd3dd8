// A chain of filters made by class name for pipeline tests (the capture filter, when given,
// closes it): connected, run to the end of the stream and taken apart again.
#pragma once

#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "MPLCaptureFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class MPLTestChain {
public:
    MPLTestChain& add(const std::string& className, const MPLParams& config)
    {
        MPLiFilter* filter = theFilterFactory().createFilter(className);
        EXPECT_NE(nullptr, filter) << className;
        if (filter) {
            configured = configured && filter->configure(config) == 0;
            const std::string name = "f" + std::to_string(m_names.size());
            graph.addFilter(filter, name);
            m_names.push_back(name);
            m_made.push_back(filter);
        }
        return *this;
    }
    MPLTestChain& capture()
    {
        graph.addFilter(&m_capture, "capture");
        m_names.push_back("capture");
        return *this;
    }
    int connect() { return configured ? graph.connectFilters(m_names) : -1; }
    template <typename Wait>
    bool run(Wait wait)
    {
        if (graph.changePlayState(MPLiGraph::Running) != 0)
            return false;
        const bool ended = wait();
        graph.changePlayState(MPLiGraph::Stopped);
        return ended;
    }
    bool runToCapture() { return run([this] { return m_capture.pin->waitForEnd(); }); }
    MPLiFilter* filter(size_t i) const { return m_made.at(i); }
    size_t size() const { return m_made.size(); }
    std::vector<Received>& received() { return m_capture.pin->received; }
    CapturePin& capturePin() { return *m_capture.pin; }
    ~MPLTestChain()
    {
        graph.changePlayState(MPLiGraph::Stopped);
        graph.disconnectFilters(m_names);
        graph.removeFilters(m_names);
        for (MPLiFilter* f : m_made)
            theFilterFactory().destroyFilter(f);
    }

    MPLGraph graph;
    bool configured = true;

private:
    CaptureFilter m_capture;
    std::vector<std::string> m_names;
    std::vector<MPLiFilter*> m_made;
};

