# The options every benchmark script takes: -b BUILD_DIR and -k. Sourced; sets build, keep
# and bench_shift, the number of arguments the caller shifts away.
bench_options() {
    usage=$1
    shift
    build=${MAPANALYZER_BUILD:-build}
    keep=0
    OPTIND=1
    while getopts "b:k" opt; do
        case $opt in
            b) build=$OPTARG ;;
            k) keep=1 ;;
            *) echo "usage: $usage" >&2; exit 2 ;;
        esac
    done
    bench_shift=$((OPTIND - 1))
}
