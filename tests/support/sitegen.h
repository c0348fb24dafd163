// Generated web sites for whole runs against a real server: a site of N pages, each with about two
// files of its own and links to other pages, spread over folders. Used by the run's tests and its
// benchmark; needs nothing but the standard library.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace sitegen
{

inline bool WriteText(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

inline void MakeFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0755);
}

inline std::string PagePath(int i)
{
    return "d" + std::to_string(i / 100) + "/p" + std::to_string(i) + ".html";
}

// Writes index.html and pages 0 .. pages-1 below root. Page i lives in folder d(i/100), links to
// pages i+1, i+2, 7i+3 (mod pages) and the index, and shows filesPerPage images of its own in
// img(i/100) (alternately GIF and JPEG, a few hundred bytes each). The site has pages + 1 pages and
// pages * filesPerPage files.
inline bool GenerateSite(const std::string& root, int pages, int filesPerPage)
{
    std::string index = "<html><head><title>Site</title></head><body>\n";
    for (int i = 0; i < pages && i < 10; ++i)
        index += "<a href=\"" + PagePath(i) + "\">page " + std::to_string(i) + "</a>\n";
    index += "</body></html>\n";
    if (!WriteText(root + "/index.html", index))
        return false;
    const std::string filler(200, 'x');
    for (int i = 0; i < pages; ++i) {
        const std::string folder = "d" + std::to_string(i / 100);
        const std::string images = "img" + std::to_string(i / 100);
        if (i % 100 == 0) {
            MakeFolder(root + "/" + folder);
            MakeFolder(root + "/" + images);
        }
        std::string page = "<html><head><title>Page " + std::to_string(i) + "</title></head><body>\n";
        page += "<p>" + filler + "</p>\n";
        for (int link : {i + 1, i + 2, 7 * i + 3}) {
            const int target = link % pages;
            page += "<a href=\"../" + PagePath(target) + "\">page " + std::to_string(target) + "</a>\n";
        }
        page += "<a href=\"../index.html\">home</a>\n";
        for (int f = 0; f < filesPerPage; ++f) {
            const bool gif = f % 2 == 0;
            const std::string name = "i" + std::to_string(i) + "_" + std::to_string(f) + (gif ? ".gif" : ".jpg");
            page += "<img src=\"../" + images + "/" + name + "\">\n";
            std::string bytes = gif ? "GIF89a" : "\xFF\xD8\xFF\xE0";
            bytes += std::string(300 + (i * 7 + f * 13) % 200, static_cast<char>('a' + f));
            if (!WriteText(root + "/" + images + "/" + name, bytes))
                return false;
        }
        page += "</body></html>\n";
        if (!WriteText(root + "/" + PagePath(i), page))
            return false;
    }
    return true;
}

} // namespace sitegen
