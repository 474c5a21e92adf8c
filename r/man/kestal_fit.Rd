\name{kestal_fit}
\alias{kestal_fit}
\title{Estimate a dynamic spatial model of roll-call voting}
\description{
Writes the votes as clean CSV files into \code{dir} (no row names, numbered
vote columns), runs \command{kestal import} and \command{kestal run} there and
reads the program's results. Every number returned is the program's.
}
\usage{
kestal_fit(members = NULL, votes = NULL, matrix = NULL, rollcall = NULL,
           congress = NULL, dims = 2, degree = 1, passes = NULL, threads = NULL,
           dir = NULL, quiet = FALSE, converge = TRUE, accelerate = TRUE,
           columns = "extended", keep = FALSE, ...)
}
\arguments{
\item{members, votes}{the member and vote tables of the public congressional
roll-call data: data frames, lists of data frames, or paths of CSV files
(plain or \file{.csv.gz}). Members: \code{congress, chamber, icpsr,
state_icpsr, district_code, state_abbrev, party_code, bioname}; votes:
\code{congress, chamber, rollnumber, icpsr, cast_code}.}
\item{matrix}{a vote matrix instead: one row per member and congress with
\code{congress, icpsr, name, party_code, state_icpsr, district_code}, then
one column of cast codes per roll call (a data frame without a \code{name}
column gives its row names as the names). Vote columns whose names do not
each end in a roll-call number of their own are numbered \code{V1..Vn} by
their place.}
\item{rollcall}{a \pkg{pscl} \code{rollcall} object, or a list of them, one
per congress. The id is \code{legis.data$icpsrLegis} where present (else the
row's place), the name the row name, the party \code{partyCode}, the state
\code{icpsrState} and \code{state}, the district \code{cd}; vote codes are
mapped through the object's \code{codes} (pscl's 1-3 yea, 4-6 nay, 7-9 not
voting and 0 not in the legislature are the program's own). Roll call
\var{j} of a congress is column \var{j} of its \code{votes}.}
\item{congress}{the congress number of each \code{rollcall} object, or of a
vote matrix without a \code{congress} column.}
\item{dims, degree, passes}{dimensions (1 or 2), the degree of the time
paths (0-3) and the passes of the estimation (with \code{converge} the most
passes; default 500 when converging, else 3).}
\item{converge}{\code{TRUE}: the run stops at the first pass that meets the
program's rule of convergence at its own tolerance (\option{--converge}); a
number: at that tolerance (\option{--converge=T}); \code{FALSE}: every pass
runs.}
\item{accelerate}{with \code{converge}, the program's acceleration of the
passes (\option{--accelerate}).}
\item{columns}{\code{"extended"} (the default): the program's extended
columns (\option{--columns extended}: \code{legislators$degree}, the degree
each member was estimated at, \code{legislators$at_bound}, 1 for a
position at or beyond the model's bound, and the \code{chamber} of
\code{legislators}, \code{paths} and \code{rollcalls}, \code{NA} when the
import wrote none); \code{"standard"}: the default files.}
\item{threads}{threads of the estimation (default: every processor); the
results do not depend on it.}
\item{dir}{the directory of the run, created when missing; the tables
written go into its \file{tables} folder. Default: a new temporary directory.
A directory that holds an earlier input or run is refused before anything
is written into it (unless \code{force = TRUE}).}
\item{keep}{\code{TRUE}: a fit that fails keeps its temporary directory
(by default it is removed; a \code{dir} given is always kept, and the
error names the program's log in it).}
\item{quiet}{\code{TRUE}: no progress on the console.}
\item{...}{further options of \command{kestal import}, by name:
\code{chamber = "Senate"}, \code{with_president = TRUE}, \code{first},
\code{last}, \code{orient = "party:200"},
\code{column = c(icpsr = "member_id")}, \code{force = TRUE} (the import
refuses a directory that holds a run unless forced).}
}
\details{
The program is run with \pkg{processx} when it is installed (progress passes
through as it comes), else with \code{system2} (progress shown at the end;
\code{options(kestal.processx = FALSE)} chooses it where \pkg{processx} is
installed).
A failure of the program stops with an error of class \code{kestal_error}
whose message is the program's (file, line and column); the condition also
carries \code{status}, \code{stdout}, \code{stderr}, \code{command},
\code{dir} (the run's directory) and \code{log} (the program's log when it
is kept). A program that cannot be started (missing, not executable) is a
\code{kestal_error} too, with \code{status} \code{NA}.
}
\value{
An object of class \code{kestal_fit}: a list with the data frames
\code{legislators}, \code{paths}, \code{rollcalls} and \code{fit} (the
program's CSV files), \code{members} (the member table the import wrote,
when present; it gives the full names), \code{bootstrap} (\file{bootstrap.csv}
when present), \code{run} (\file{run.json} when present), \code{console} (the
run's standard output), \code{messages} (its standard error), \code{status}
(the exit status), \code{elapsed} (seconds), \code{chamber} (the chamber
of the run, as the program's figures name it, \code{NA} when unknown) and
\code{dir}. The columns are typed as the program's results schema
(\command{kestal schema --json}) declares them.
}
\seealso{\code{\link{kestal_read}}, \code{\link{summary.kestal_fit}},
\code{\link{kestal_bootstrap}}}
\examples{
\dontrun{
library(pscl)
data(s109)
fit <- kestal_fit(rollcall = s109, congress = 109, dims = 1, degree = 0)
summary(fit)
plot(fit)
}
}
