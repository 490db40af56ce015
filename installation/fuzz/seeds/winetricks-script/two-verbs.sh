#!/bin/sh
w_metadata a apps \
    title="Alone" \
    year="2001"

load_a()
{
    w_download https://example.org/a.exe 31d32fa39d52cac9a765a43660431f7a127eee784b54b2f5e2af3e2b763a1af8
}

w_metadata b apps \
    title="Both" \
    publisher="P" \
    year="1999"
