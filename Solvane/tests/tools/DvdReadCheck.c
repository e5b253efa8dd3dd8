/* An independent check of a DVD-Video disc image: libdvdread opens the image through its own UDF
 * reader, parses the IFOs, and every IFO, BUP and VOB it finds is compared byte for byte with the
 * files of the source VIDEO_TS folder.
 * Usage: SolvaneDvdReadCheck IMAGE VIDEO_TS-FOLDER
 * Prints one line per check; exits 0 when everything matches. */
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char* read_whole(const char* path, long* size)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    *size = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* data = malloc(*size > 0 ? (size_t)*size : 1);
    if (data && *size > 0 && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
        free(data);
        data = NULL;
    }
    fclose(f);
    return data;
}

/* Concatenates the files a domain is made of (one IFO, or up to nine title VOBs). */
static unsigned char* read_domain(const char* folder, int vts, dvd_read_domain_t domain, long* size)
{
    char path[4096];
    *size = 0;
    if (domain == DVD_READ_TITLE_VOBS) {
        unsigned char* all = NULL;
        for (int part = 1; part <= 9; ++part) {
            long n = 0;
            snprintf(path, sizeof path, "%s/VTS_%02d_%d.VOB", folder, vts, part);
            unsigned char* piece = read_whole(path, &n);
            if (!piece)
                break;
            all = realloc(all, (size_t)(*size + n));
            memcpy(all + *size, piece, (size_t)n);
            *size += n;
            free(piece);
        }
        return all;
    }
    const char* ext = domain == DVD_READ_INFO_FILE ? "IFO" : domain == DVD_READ_INFO_BACKUP_FILE ? "BUP" : "VOB";
    if (vts == 0)
        snprintf(path, sizeof path, "%s/VIDEO_TS.%s", folder, ext);
    else
        snprintf(path, sizeof path, "%s/VTS_%02d_0.%s", folder, vts, ext);
    return read_whole(path, size);
}

static int compare_domain(dvd_reader_t* dvd, const char* folder, int vts, dvd_read_domain_t domain, const char* what)
{
    long expected_size = 0;
    unsigned char* expected = read_domain(folder, vts, domain, &expected_size);
    if (!expected) {
        printf("skip %s %d\n", what, vts);
        return 0;
    }
    dvd_file_t* file = DVDOpenFile(dvd, vts, domain);
    if (!file) {
        printf("FAIL open %s %d\n", what, vts);
        free(expected);
        return 1;
    }
    ssize_t blocks = DVDFileSize(file);
    long bytes = (long)blocks * 2048;
    int failed = 0;
    if (bytes < expected_size) {
        printf("FAIL size %s %d: %ld < %ld\n", what, vts, bytes, expected_size);
        failed = 1;
    } else {
        unsigned char* got = malloc((size_t)bytes + 1);
        ssize_t read = 0;
        if (domain == DVD_READ_TITLE_VOBS || domain == DVD_READ_MENU_VOBS)
            read = DVDReadBlocks(file, 0, (size_t)blocks, got) * 2048;
        else
            read = DVDReadBytes(file, got, (size_t)expected_size);
        if (read < expected_size || memcmp(got, expected, (size_t)expected_size) != 0) {
            printf("FAIL bytes %s %d\n", what, vts);
            failed = 1;
        } else {
            printf("ok %s %d (%ld bytes)\n", what, vts, expected_size);
        }
        free(got);
    }
    DVDCloseFile(file);
    free(expected);
    return failed;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s IMAGE VIDEO_TS-FOLDER\n", argv[0]);
        return 2;
    }
    dvd_reader_t* dvd = DVDOpen(argv[1]);
    if (!dvd) {
        printf("FAIL DVDOpen\n");
        return 1;
    }
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    if (!vmg || !vmg->tt_srpt) {
        printf("FAIL ifoOpen VMG\n");
        DVDClose(dvd);
        return 1;
    }
    int titles = vmg->tt_srpt->nr_of_srpts;
    int title_sets = vmg->vmgi_mat->vmg_nr_of_title_sets;
    printf("titles %d title_sets %d\n", titles, title_sets);
    int failed = 0;
    failed |= compare_domain(dvd, argv[2], 0, DVD_READ_INFO_FILE, "IFO");
    failed |= compare_domain(dvd, argv[2], 0, DVD_READ_INFO_BACKUP_FILE, "BUP");
    failed |= compare_domain(dvd, argv[2], 0, DVD_READ_MENU_VOBS, "MENUVOB");
    for (int vts = 1; vts <= title_sets; ++vts) {
        ifo_handle_t* ifo = ifoOpen(dvd, vts);
        if (!ifo || !ifo->vts_pgcit) {
            printf("FAIL ifoOpen VTS %d\n", vts);
            failed = 1;
            continue;
        }
        printf("vts %d pgcs %d\n", vts, ifo->vts_pgcit->nr_of_pgci_srp);
        ifoClose(ifo);
        failed |= compare_domain(dvd, argv[2], vts, DVD_READ_INFO_FILE, "IFO");
        failed |= compare_domain(dvd, argv[2], vts, DVD_READ_INFO_BACKUP_FILE, "BUP");
        failed |= compare_domain(dvd, argv[2], vts, DVD_READ_TITLE_VOBS, "TITLEVOB");
    }
    ifoClose(vmg);
    DVDClose(dvd);
    printf(failed ? "RESULT FAIL\n" : "RESULT OK\n");
    return failed;
}
