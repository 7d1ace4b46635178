#!/bin/bash
# Example SLURM batch script: designs probes for a gene file with mirovel-mpi over several nodes.
#   sbatch examples/slurm_mirovel.sh genes.fa [more design options]
# One rank per node; each rank designs its genes on the node's cores (--threads). Rank 0 reads the
# gene file and writes the report next to it (genes.fa.out), so the gene file's folder must be on
# storage every node sees. Adjust the resources, the partition and the module names to your site.
#SBATCH --job-name=mirovel
#SBATCH --nodes=4
#SBATCH --ntasks-per-node=1
#SBATCH --cpus-per-task=16
#SBATCH --time=04:00:00
#SBATCH --output=mirovel-%j.log
set -euo pipefail

genes="${1:?usage: sbatch slurm_mirovel.sh genes.fa [design options]}"
shift

# module load openmpi     # if your site provides Open MPI as a module
mirovel_mpi="${MIROVEL_MPI:-mirovel-mpi}"   # or the full path, e.g. build/src/mpi/mirovel-mpi

# srun starts one rank per task; --threads uses the cores SLURM gave each task. A rank that dies
# ends the whole step (--kill-on-bad-exit): the job fails and the previous report stays as it was.
# Add --mpi=pmix (or pmi2) when your site's default MPI plug-in is "none"; on a cluster whose
# Open MPI lacks SLURM's PMI support, use `mpirun "$mirovel_mpi" ...` instead of srun (mpirun
# reads the allocation from SLURM).
srun --kill-on-bad-exit=1 --cpu-bind=none "$mirovel_mpi" design "$genes" \
    --threads "${SLURM_CPUS_PER_TASK:-1}" "$@"
