// The folder links that the disc and the project both answer: the child property through which
// the disc holds each of its top-level folders. Callers test for this interface before asking, so
// they need not know whether they hold the disc or its project.
#pragma once

class DVDChildProperty;

class DVDDiskAndProjectControlling {
public:
    virtual ~DVDDiskAndProjectControlling() = default;
    virtual DVDChildProperty* getVTSFolderAsProperty() const = 0;
    virtual DVDChildProperty* getRegisterFolderAsProperty() const = 0;
    virtual DVDChildProperty* getGroupFolderAsProperty() const = 0;
    virtual DVDChildProperty* getAssetFolderAsProperty() const = 0;
    virtual DVDChildProperty* getTrackFolderAsProperty() const = 0;
    virtual DVDChildProperty* getScriptFolderAsProperty() const = 0;
    virtual DVDChildProperty* getLanguageFolderAsProperty() const = 0;
};
