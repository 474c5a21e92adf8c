# Writing the inputs of `kestal import`: clean CSV files (no row names,
# whole numbers as integers, numbered vote columns).

`%||%` <- function(a, b) if (is.null(a)) b else a

# A data frame as written: factors as text, whole numbers as integers
# (write.csv would write 100000 as 1e+05), no row names.
clean_table <- function(x, what) {
  if (!is.data.frame(x)) {
    stop(what, " must be a data frame or the paths of CSV files", call. = FALSE)
  }
  x <- as.data.frame(x, stringsAsFactors = FALSE)
  for (j in seq_along(x)) {
    v <- x[[j]]
    if (is.factor(v)) {
      x[[j]] <- as.character(v)
    } else if (is.double(v) && length(v) > 0L) {
      ok <- is.na(v) | (is.finite(v) & v == round(v) & abs(v) <= .Machine$integer.max)
      if (all(ok)) x[[j]] <- as.integer(v)
    }
  }
  rownames(x) <- NULL
  x
}

# RFC 4180 in UTF-8 whatever the locale (write.csv writes a name the
# native encoding cannot hold as "<U+00FC>"): text quoted, NA unquoted.
write_table <- function(x, file) {
  field <- function(v) {
    if (is.character(v)) {
      out <- paste0("\"", gsub("\"", "\"\"", enc2utf8(v), fixed = TRUE), "\"")
    } else {
      out <- as.character(v)
    }
    out[is.na(v)] <- "NA"
    out
  }
  header <- field(enc2utf8(names(x)))
  lines <- c(paste(header, collapse = ","),
             if (nrow(x) > 0L) do.call(paste, c(lapply(x, field), sep = ",")))
  con <- file(file, open = "wb")
  on.exit(close(con))
  writeLines(enc2utf8(lines), con, useBytes = TRUE)
  file
}

# The columns of a vote matrix that are not roll calls (the rest are).
matrix_member_columns <- c("congress", "icpsr", "name", "bioname", "party_code", "state_icpsr",
                           "district_code", "state_abbrev", "chamber")

# Vote columns named V1..Vn by their place unless every name already ends in
# a number of its own (the program numbers a roll call by the digits its
# column name ends with): pscl's "1-1", "2-1" would otherwise collide.
number_vote_columns <- function(x, quiet) {
  vote <- which(!names(x) %in% matrix_member_columns)
  nm <- names(x)[vote]
  digits <- ifelse(grepl("[0-9]+$", nm), sub("^.*?([0-9]+)$", "\\1", nm), NA)
  if (length(vote) > 0L && (anyNA(digits) || anyDuplicated(as.numeric(digits)) > 0L)) {
    names(x)[vote] <- paste0("V", seq_along(vote))
    if (!quiet) {
      message("kestal_fit(): the vote columns do not each end in a roll-call number of their ",
              "own; numbered V1..V", length(vote), " by their place")
    }
  }
  x
}

# The files of one input: data frames written into `tables`, paths given
# as they are.
input_files <- function(x, tables, what, prepare = identity) {
  if (is.character(x)) {
    missing <- x[!file.exists(x)]
    if (length(missing) > 0L) stop(what, ": no file ", missing[1L], call. = FALSE)
    return(normalizePath(x))
  }
  if (is.data.frame(x)) x <- list(x)
  if (!is.list(x) || length(x) == 0L) {
    stop(what, " must be a data frame, a list of data frames or the paths of CSV files",
         call. = FALSE)
  }
  vapply(seq_along(x), function(i) {
    name <- if (length(x) == 1L) paste0(what, ".csv") else sprintf("%s-%d.csv", what, i)
    if (!is.data.frame(x[[i]])) clean_table(x[[i]], what)  # says what it must be
    write_table(clean_table(prepare(x[[i]]), what), file.path(tables, name))
  }, character(1))
}

# A pscl rollcall object as a vote matrix of congress `congress`: the id is
# legis.data's icpsrLegis where present (else the row's place), the name the
# row name, the vote codes mapped through the object's codes onto the
# program's (1-3 yea, 4-6 nay, 7-9 not voting, 0 not in the legislature).
rollcall_matrix <- function(rc, congress) {
  v <- rc$votes
  if (!is.matrix(v)) stop("rollcall: the object has no votes matrix", call. = FALSE)
  n <- nrow(v)
  ld <- rc$legis.data
  col <- function(name, default) {
    if (!is.null(ld) && name %in% names(ld)) ld[[name]] else default
  }
  id <- col("icpsrLegis", seq_len(n))
  name <- rownames(v) %||% paste("member", id)
  out <- data.frame(congress = as.integer(congress), icpsr = id, name = name,
                    party_code = col("partyCode", 0L), state_icpsr = col("icpsrState", 0L),
                    district_code = col("cd", 0L), stringsAsFactors = FALSE)
  if (!is.null(ld) && "state" %in% names(ld)) out$state_abbrev <- as.character(ld$state)
  cast <- cast_codes(v, rc$codes)
  votes <- as.data.frame(cast)
  names(votes) <- paste0("V", seq_len(ncol(cast)))
  cbind(out, votes)
}

cast_codes <- function(v, codes) {
  if (is.null(codes)) {
    bad <- v[!is.na(v) & !(v %in% 0:9)]
    if (length(bad) > 0L) {
      stop("rollcall: vote code ", bad[1L], " is not a cast code 0-9 and the object has ",
           "no codes to map it", call. = FALSE)
    }
    return(v)
  }
  out <- matrix(NA_integer_, nrow(v), ncol(v))
  keep_or <- function(cells, range, code) ifelse(v[cells] %in% range, v[cells], code)
  for (k in list(list("yea", 1:3, 1L), list("nay", 4:6, 6L), list("missing", 7:9, 9L),
                 list("notInLegis", 0L, 0L))) {
    cells <- which(v %in% codes[[k[[1L]]]] & is.na(out))
    out[cells] <- keep_or(cells, k[[2L]], k[[3L]])
  }
  # A missing vote the codes do not name: not voting.
  out[is.na(v) & is.na(out)] <- 9L
  bad <- v[is.na(out)]
  if (length(bad) > 0L) {
    stop("rollcall: vote code ", bad[1L], " is in none of codes$yea, codes$nay, ",
         "codes$missing and codes$notInLegis", call. = FALSE)
  }
  out
}

# Further import options: chamber = "Senate" gives --chamber Senate,
# with_president = TRUE --with-president, column = c(icpsr = "member_id")
# --column icpsr=member_id.
extra_options <- function(opts) {
  if (length(opts) == 0L) return(character())
  if (is.null(names(opts)) || any(!nzchar(names(opts)))) {
    stop("further options must be named (e.g. chamber = \"Senate\")", call. = FALSE)
  }
  unlist(lapply(names(opts), function(key) {
    value <- opts[[key]]
    flag <- paste0("--", gsub("_", "-", key))
    if (is.logical(value)) return(if (isTRUE(value)) flag else character())
    if (!is.null(names(value))) value <- paste0(names(value), "=", value)
    as.vector(rbind(flag, as.character(value)))
  }), use.names = FALSE)
}
